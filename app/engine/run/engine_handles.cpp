/*
 * Opens and disposes engine handles while controlling which error reaches the caller. Opening
 * turns password failures into typed exceptions. The disposers take the failure the caller caught,
 * or null, and hold back any error of their own until the disposal has ended; only then is one of
 * the two rethrown.
 */
#include "engine/run/engine_handles.h"

namespace dorvalink::engine {
namespace {

// The step's own failure first; a failed disposal only when the step succeeded.
void rethrowFirst(const std::exception_ptr& failure, const std::exception_ptr& disposeFailure)
{
    if (failure)
        std::rethrow_exception(failure);
    if (disposeFailure)
        std::rethrow_exception(disposeFailure);
}

} // namespace

QCoro::Task<EngineDocumentPtr> openDocumentWithTypedPasswordErrors(PdfEngineClient& client,
                                                                   std::shared_ptr<DataSource> source,
                                                                   std::optional<QString> password,
                                                                   EngineCancelGroupPtr cancel)
{
    try {
        const EngineOperation<EngineDocumentPtr> opening =
            watchedBy(cancel, openEngineDocument(client, std::move(source), std::move(password)));
        // Awaited inside the try, because a failure of the open surfaces here and must reach the
        // catch below.
        co_return co_await opening;
    } catch (...) {
        // Throws for password failures; when it returns, the bare throw passes the original
        // exception on.
        mapEnginePasswordError(std::current_exception());
        throw;
    }
}

QCoro::Task<void> disposeEditorOnExit(PdfEngineClient& client, PdfEditorPtr editor, std::exception_ptr failure)
{
    std::exception_ptr disposeFailure;
    try {
        co_await disposePdfEditor(client, editor);
    } catch (...) {
        disposeFailure = std::current_exception();
    }
    rethrowFirst(failure, disposeFailure);
}

QCoro::Task<void> disposeDocumentOnExit(PdfEngineClient& client, EngineDocumentPtr document,
                                        std::exception_ptr failure)
{
    std::exception_ptr disposeFailure;
    try {
        co_await disposeEngineDocument(client, document);
    } catch (...) {
        // Kept rather than thrown, so that it cannot replace the step's own failure.
        disposeFailure = std::current_exception();
    }
    rethrowFirst(failure, disposeFailure);
}

} // namespace dorvalink::engine
