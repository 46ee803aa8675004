#pragma once

// Engine handles in the stamp run's steps: a document opened with its password failures typed, and
// disposal at the end of a step that owns a handle (the handle goes on every path, and the step's own
// failure wins over a failed disposal).

#include "engine/engine_cancel_group.h"
#include "engine/pdf_editor.h"

#include <QCoro/QCoroTask>

#include <exception>

namespace dorvalink::engine {

// An engine operation as a task, for code that takes tasks (the stage runners).
template <typename T>
QCoro::Task<T> engineTask(EngineOperation<T> operation)
{
    if constexpr (std::is_void_v<T>)
        co_await operation;
    else
        co_return co_await operation;
}

// Opens the source as an engine document; a missing or wrong password fails as
// PdfPasswordRequiredException or PdfWrongPasswordException, other failures pass unchanged. The open is
// watched by `cancel` when there is one.
QCoro::Task<EngineDocumentPtr> openDocumentWithTypedPasswordErrors(PdfEngineClient& client,
                                                                   std::shared_ptr<DataSource> source,
                                                                   std::optional<QString> password,
                                                                   EngineCancelGroupPtr cancel = nullptr);

// Disposes `editor`, then rethrows `failure` when there is one, else the disposal's own error.
QCoro::Task<void> disposeEditorOnExit(PdfEngineClient& client, PdfEditorPtr editor, std::exception_ptr failure);

// The same for a document.
QCoro::Task<void> disposeDocumentOnExit(PdfEngineClient& client, EngineDocumentPtr document,
                                        std::exception_ptr failure);

} // namespace dorvalink::engine
