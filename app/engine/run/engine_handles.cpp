#include "engine/run/engine_handles.h"

namespace dorvalink::engine {
namespace {

template <typename Dispose>
QCoro::Task<void> finishWith(Dispose dispose, std::exception_ptr failure)
{
    std::exception_ptr disposeFailure;
    try {
        co_await dispose();
    } catch (...) {
        disposeFailure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (disposeFailure)
        std::rethrow_exception(disposeFailure);
}

} // namespace

QCoro::Task<void> disposeEditorOnExit(PdfEngineClient& client, PdfEditorPtr editor, std::exception_ptr failure)
{
    co_await finishWith([&client, editor] { return disposePdfEditor(client, editor); }, std::move(failure));
}

QCoro::Task<void> disposeDocumentOnExit(PdfEngineClient& client, EngineDocumentPtr document,
                                        std::exception_ptr failure)
{
    co_await finishWith([&client, document] { return disposeEngineDocument(client, document); }, std::move(failure));
}

} // namespace dorvalink::engine
