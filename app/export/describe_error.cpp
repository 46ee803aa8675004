#include "export/describe_error.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "shell/localization/app_localizations.h"
#include "shell/localization/korean_translation.h"

namespace dorvalink::exporting {
namespace {

QString untranslatedText(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("Unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const FormatError& formatError) {
        return formatError.message();
    } catch (const StateError& stateError) {
        return stateError.message();
    } catch (...) {
        return errorTextForm(std::current_exception());
    }
}

bool isLimitError(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const engine::PdfLimitException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QString describeError(const std::exception_ptr& error)
{
    if (isLimitError(error))
        return shell::appLocalizationsOf().memoryBudgetExceededMessage();
    return shell::translateForState(untranslatedText(error));
}

} // namespace dorvalink::exporting
