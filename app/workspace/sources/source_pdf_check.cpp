/*
 * Opens a PDF through the engine as a trial and derives display names from paths by plain string
 * work. Whatever fails in the trial, be it opening, an empty document or disposal, is held in an
 * exception pointer and sorted only after the try block, where it leaves as a password or a stage
 * exception.
 */
#include "workspace/sources/source_pdf_check.h"

#include "engine/engine_data.h"
#include "engine/pdf_errors.h"
#include "engine/run/engine_handles.h"

namespace dorvalink::workspace {

namespace {

const QString kNoPagesMessage = QStringLiteral("페이지가 없는 PDF입니다.");
const QLatin1String kPdfExtension(".pdf");

// Password failures and stage failures pass as they are; anything else becomes a failure of the open stage.
[[noreturn]] void rethrowAsOpenFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const engine::PdfPasswordRequiredException&) {
        throw;
    } catch (const engine::PdfWrongPasswordException&) {
        throw;
    } catch (const engine::PdfStageException&) {
        throw;
    } catch (...) {
    }
    // Control gets past this call only when it does not throw; what remains is wrapped together
    // with the failure it came from.
    engine::mapEnginePasswordError(failure);
    throw engine::PdfStageException(engine::pdf_stage::openSource, failure);
}

} // namespace

QCoro::Task<void> checkSourcePdf(engine::PdfStampEngine engine, QString path, std::optional<QString> password)
{
    engine::PdfEngineClient& client = engine.engineClient();
    std::exception_ptr failure;
    try {
        const auto source = std::make_shared<engine::FileDataSource>(path);
        QCoro::Task<engine::EngineDocumentPtr> opening =
            engine::openDocumentWithTypedPasswordErrors(client, source, std::move(password));
        const engine::EngineDocumentPtr document = co_await std::move(opening);
        // An empty document is noted here, not thrown, since a throw would skip the disposal
        // below.
        std::exception_ptr noPages;
        if (document->pageCount < 1)
            noPages = std::make_exception_ptr(engine::PdfStageException(engine::pdf_stage::openSource, kNoPagesMessage));
        QCoro::Task<void> disposing = engine::disposeDocumentOnExit(client, document, noPages);
        co_await std::move(disposing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        rethrowAsOpenFailure(failure);
}

bool hasPdfExtension(const QString& path)
{
    return path.endsWith(kPdfExtension, Qt::CaseInsensitive);
}

QString lastPathSegment(const QString& path)
{
    // A missing separator gives -1, so a bare name is taken from 0 and stays whole; "C:\a/b.pdf"
    // is cut at the later one and gives "b.pdf".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString sourcePdfDisplayName(const QString& path)
{
    QString name = lastPathSegment(path);
    // One extension goes at most: "a.pdf.PDF" shows as "a.pdf".
    if (hasPdfExtension(name))
        name.chop(kPdfExtension.size());
    return name;
}

} // namespace dorvalink::workspace
