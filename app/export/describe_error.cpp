#include "export/describe_error.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"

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

} // namespace

QString describeError(const std::exception_ptr& error)
{
    if (engine::isPdfLimitError(error))
        return shell::appLocalizationsOf().memoryBudgetExceededMessage();
    return shell::translateForState(untranslatedText(error));
}

} // namespace dorvalink::exporting
