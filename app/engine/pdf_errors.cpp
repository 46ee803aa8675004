/*
 * Builds the texts of the engine's exceptions and sorts caught errors into limit failures,
 * full-disk failures and the rest. The constructors fix each message when the exception is made,
 * so handlers only read it. The two predicates take an exception_ptr, rethrow it and let the catch
 * clauses pick the type, so an error can be classified after it has left its original handler.
 */
#include "engine/pdf_errors.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace dorvalink::engine {
namespace {

QString stageText(const QString& label, const QString& causeText)
{
    return label + QStringLiteral(" 실패: ") + causeText;
}

} // namespace

QString pdfLimitReasonName(PdfLimitReason reason)
{
    switch (reason) {
    case PdfLimitReason::pdfBytes: return QStringLiteral("pdfBytes");
    case PdfLimitReason::pagePixels: return QStringLiteral("pagePixels");
    case PdfLimitReason::embeddedDecode: return QStringLiteral("embeddedDecode");
    // Leaves the switch so that unknown and a value outside the enum share the final return.
    case PdfLimitReason::unknown: break;
    }
    return QStringLiteral("unknown");
}

QString pdfLimitReasonText(PdfLimitReason reason)
{
    return QStringLiteral("PdfLimitReason.") + pdfLimitReasonName(reason);
}

// The base class is built first, so it reads the cause before the move empties it. After that only
// m_cause holds the error, and m_causeText must stay declared after it.
PdfStageException::PdfStageException(QString label, std::exception_ptr cause)
    : AppError(stageText(label, errorTextForm(cause)))
    , m_label(std::move(label))
    , m_cause(std::move(cause))
    , m_causeText(errorTextForm(m_cause))
{
}

// Leaves cause() null, so isOutOfSpaceError answers false for such a failure whatever its text
// says.
PdfStageException::PdfStageException(QString label, QString causeText)
    : AppError(stageText(label, causeText)), m_label(std::move(label)), m_causeText(std::move(causeText))
{
}

PdfLimitException::PdfLimitException(PdfLimitReason reason, std::optional<QString> sourcePath,
                                     std::optional<int> pageNumber)
    : AppError(pdfLimitReasonText(reason))
    , m_reason(reason)
    , m_sourcePath(std::move(sourcePath))
    , m_pageNumber(pageNumber)
{
}

QString PdfLimitException::textForm() const
{
    return QStringLiteral("PdfLimitException(%1)").arg(pdfLimitReasonText(m_reason));
}

JobCancelledException::JobCancelledException() : AppError(QStringLiteral("Job cancelled")) {}

DiskFullException::DiskFullException()
    : AppError(QStringLiteral("저장 공간이 부족하여 작업을 중단했습니다. 이미 저장된 PDF는 유지됩니다."))
{
}

PdfPasswordRequiredException::PdfPasswordRequiredException()
    : AppError(QStringLiteral("PDF is password-protected"))
{
}

PdfWrongPasswordException::PdfWrongPasswordException() : AppError(QStringLiteral("Incorrect password")) {}

PdfEngineException::PdfEngineException(QString message)
    : AppError(message.isEmpty() ? QStringLiteral("Engine error") : std::move(message))
{
}

bool isOutOfSpaceErrorCode(int osErrorCode)
{
    // Linux reports a full device as ENOSPC and an exhausted quota as EDQUOT.
    return osErrorCode == ENOSPC || osErrorCode == EDQUOT;
}

bool isPdfLimitError(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined, so null is answered here.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PdfLimitException&) {
        return true;
    } catch (...) {
        // A limit error wrapped in a PdfStageException also lands here, as causes are not
        // unwrapped.
        return false;
    }
}

bool isOutOfSpaceError(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PdfStageException& stage) {
        // Recurses through nested stages; a null cause ends at the check above with false.
        return isOutOfSpaceError(stage.cause());
    } catch (const DiskFullException&) {
        return true;
    } catch (const FileSystemError& fileError) {
        return fileError.osErrorCode() && isOutOfSpaceErrorCode(*fileError.osErrorCode());
    } catch (const std::filesystem::filesystem_error& fileError) {
        // The number is an errno value only in these two categories; in another category an equal
        // number could mean something else.
        return fileError.code().category() == std::generic_category()
            || fileError.code().category() == std::system_category()
            ? isOutOfSpaceErrorCode(fileError.code().value())
            : false;
    } catch (...) {
        return false;
    }
}

} // namespace dorvalink::engine
