/*
 * Turns an exception into one line of text for the user. A processing limit is answered first from
 * the localized catalogue; everything else becomes a source text, chosen by exception type, which
 * is then translated. Types without a rule of their own fall through to causeText, which looks for
 * an engine failure kind and then for a failed step.
 */
#include "export/describe_error.h"

#include "common/errors.h"
#include "common/json.h"
#include "engine/pdf_errors.h"
#include "engine/pdf_failure_kind.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"

namespace dorvalink::exporting {
namespace {

using engine::PdfFailureKind;

QString failureKindText(PdfFailureKind kind)
{
    switch (kind) {
    case PdfFailureKind::passwordRequired: return QStringLiteral("암호로 보호된 PDF입니다. 암호를 입력해 주세요.");
    case PdfFailureKind::wrongPassword: return QStringLiteral("PDF 암호가 올바르지 않습니다.");
    case PdfFailureKind::damagedFile: return QStringLiteral("PDF 파일이 손상되었거나 올바른 PDF가 아닙니다.");
    case PdfFailureKind::unsupportedSecurity: return QStringLiteral("지원하지 않는 보안 방식으로 보호된 PDF입니다.");
    case PdfFailureKind::unreadableSource: return QStringLiteral("PDF 파일을 읽지 못했습니다.");
    case PdfFailureKind::unwritableOutput: return QStringLiteral("PDF 데이터를 쓰지 못했습니다.");
    case PdfFailureKind::outOfMemory: return QStringLiteral("메모리가 부족하여 PDF를 처리하지 못했습니다.");
    // Leaves the switch for the general text below, which also serves a value outside the enum.
    case PdfFailureKind::engineFailure: break;
    }
    return QStringLiteral("PDF 엔진이 작업을 처리하지 못했습니다.");
}

const QString kMalformedDataText = QStringLiteral("데이터 형식이 올바르지 않습니다.");

// The Korean source text of a step's cause: the kind of an engine failure, a failed inner step told the
// same way, or the cause's text form.
QString causeText(const std::exception_ptr& cause)
{
    // Asked before the stage handler, so an error that has a kind gets that kind's text without a
    // step label.
    if (const std::optional<PdfFailureKind> kind = engine::pdfFailureKindOf(cause))
        return failureKindText(*kind);
    try {
        std::rethrow_exception(cause);
    } catch (const engine::PdfStageException& stage) {
        // Recurses through nested steps, each adding its label in front: step A failing in step B
        // over a wrong password reads "A 실패: B 실패: " and then the password text, provided that no
        // kind is reported for the outer errors. A stage without a stored cause uses its own cause
        // text.
        return stage.label() + QStringLiteral(" 실패: ") + (stage.cause() ? causeText(stage.cause()) : stage.causeText());
    } catch (...) {
        return errorTextForm(cause);
    }
}

QString untranslatedText(const std::exception_ptr& error)
{
    // rethrow_exception needs a non-null pointer, so a missing error is answered here.
    if (!error)
        return QStringLiteral("Unknown error");
    try {
        // Rethrowing is how the type behind an exception_ptr is found. Handlers are tried from the
        // top, so the fixed-text types must stay ahead of the ones that show their own message.
        std::rethrow_exception(error);
    } catch (const JsonSyntaxError&) {
        return kMalformedDataText;
    } catch (const TypeError&) {
        return kMalformedDataText;
    } catch (const FormatError& formatError) {
        return formatError.message();
    } catch (const StateError& stateError) {
        return stateError.message();
    } catch (...) {
        return causeText(error);
    }
}

} // namespace

QString describeError(const std::exception_ptr& error)
{
    if (engine::isPdfLimitError(error))
        return shell::appLocalizationsOf().memoryBudgetExceededMessage();
    return shell::translateForState(untranslatedText(error));
}

} // namespace dorvalink::exporting
