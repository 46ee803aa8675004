#include "export/describe_error.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"

namespace dorvalink::exporting {
namespace {

QString untranslatedText(const std::exception_ptr& error)
{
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

QString describeError(const std::exception_ptr& error, const ExportTexts& texts)
{
    if (!error)
        return texts.translate(QStringLiteral("Unknown error"));
    try {
        std::rethrow_exception(error);
    } catch (const engine::PdfLimitException&) {
        return texts.processingLimitMessage();
    } catch (...) {
        return texts.translate(untranslatedText(error));
    }
}

} // namespace dorvalink::exporting
