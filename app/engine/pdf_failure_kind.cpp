/*
 * Sorts failures into PdfFailureKind by two routes, the type of an exception and the wording of an
 * engine message. pdfFailureKindOf rethrows the stored exception and lets the handlers choose: a
 * PdfEngineException is judged by its text in engineFailureKindOf, a RenderOpenError by its code
 * in renderOpenFailureKind. Unrecognised text still counts as engineFailure, whereas an
 * unrecognised exception type gives no kind.
 */
#include "engine/pdf_failure_kind.h"

#include "engine/pdf_errors.h"
#include "engine/render/render_document.h"

#include <new>

namespace dorvalink::engine {
namespace {

PdfFailureKind renderOpenFailureKind(RenderOpenFailure failure)
{
    switch (failure) {
    // The renderer tells a missing password from a wrong one no better than this.
    case RenderOpenFailure::passwordRejected: return PdfFailureKind::wrongPassword;
    case RenderOpenFailure::invalidFile: return PdfFailureKind::damagedFile;
    case RenderOpenFailure::unsupportedSecurity: return PdfFailureKind::unsupportedSecurity;
    case RenderOpenFailure::unknown: break;
    }
    // Reached for `unknown` and for a value outside the enumerators; without a default label,
    // compilers can warn when a new enumerator is not handled.
    return PdfFailureKind::engineFailure;
}

} // namespace

PdfFailureKind engineFailureKindOf(const QString& engineMessage)
{
    // Lowered once, so phrases compared below must be written in lower case: "Wrong password"
    // matches "wrong password". The first match wins.
    const QString message = engineMessage.toLower();
    const auto mentions = [&message](const char* words) { return message.contains(QLatin1String(words)); };
    if (mentions("password required"))
        return PdfFailureKind::passwordRequired;
    if (mentions("wrong password"))
        return PdfFailureKind::wrongPassword;
    // Every failure of the PDF parser reaches us as "damaged PDF", with or without its detail.
    if (message.startsWith(QLatin1String("damaged pdf")))
        return PdfFailureKind::damagedFile;
    if (mentions("source read failed") || mentions("source channel was released")
        || mentions("source delivered more than was asked"))
        return PdfFailureKind::unreadableSource;
    if (mentions("sink write failed"))
        return PdfFailureKind::unwritableOutput;
    if (mentions("bad_alloc"))
        return PdfFailureKind::outOfMemory;
    return PdfFailureKind::engineFailure;
}

std::optional<PdfFailureKind> pdfFailureKindOf(const std::exception_ptr& error)
{
    // std::rethrow_exception requires a non-null pointer, so "no error" has to leave here.
    if (!error)
        return std::nullopt;
    try {
        // Handlers are tried from top to bottom; a derived type has to stand above its base.
        std::rethrow_exception(error);
    } catch (const PdfPasswordRequiredException&) {
        return PdfFailureKind::passwordRequired;
    } catch (const PdfWrongPasswordException&) {
        return PdfFailureKind::wrongPassword;
    } catch (const PdfEngineException& engineError) {
        return engineFailureKindOf(engineError.message());
    } catch (const RenderOpenError& renderError) {
        return renderOpenFailureKind(renderError.failure());
    } catch (const std::bad_alloc&) {
        return PdfFailureKind::outOfMemory;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace dorvalink::engine
