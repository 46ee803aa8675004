// What the preview scheduler reads from the screen, and what the grid's cells show.

#include "workspace/workspace_screen_state.h"

#include "data/library_operations.h"
#include "workspace/control/close_flow_controller.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/preview/preview_cache_key.h"

namespace dorvalink::workspace {

// Answers what the preview scheduler asks while it renders the grid's cells.
// previewSchedulerInputs hands over callbacks that read the task, the document and the fonts at
// the moment they are called, so an edit needs no new inputs. wantedPreviews pairs the paths in
// view with their cache keys, and previewStampRequest collects the text, recipe, password and
// fonts for one path.
std::shared_ptr<PreviewService> WorkspaceScreenState::previewService() const
{
    return m_services->previewService ? m_services->previewService : makeEnginePreviewService(m_services->stampEngine());
}

engine::PreviewStampRequest WorkspaceScreenState::previewStampRequest(const QString& path) const
{
    engine::PreviewStampRequest request;
    request.text = m_task->editorText().text();
    request.recipe = m_document->recipe();
    // Only a source with a stored password sets this field; otherwise it keeps the request's
    // default.
    if (const std::optional<QString> password = m_document->sources().passwordOf(path))
        request.sourcePassword = *password;
    request.fontSources = m_fonts->fallbackSources();
    return request;
}

QString WorkspaceScreenState::previewCacheKey(const QString& path) const
{
    return previewCacheKeyOf(path, sourceFileStampOf(path), m_task->editorText().text(), m_document->recipe());
}

PreviewSchedulerInputs WorkspaceScreenState::previewSchedulerInputs()
{
    PreviewSchedulerInputs inputs;
    inputs.service = [this] { return previewService(); };
    inputs.timers = m_services->timers;
    inputs.wanted = [this] { return wantedPreviews(); };
    inputs.isListed = [this](const QString& path) { return m_document->sources().contains(path); };
    inputs.keyOf = [this](const QString& path) { return previewCacheKey(path); };
    inputs.stampRequestOf = [this](const QString& path) { return previewStampRequest(path); };
    // Previews may run only between start() and dispose(), with no export running and no quit
    // under way.
    inputs.mayRun = [this] { return m_mounted && !m_exportController->isRunning() && !m_closeFlow->isQuitting(); };
    inputs.applyFontNotice = [this](const engine::FontNoticeUpdate& notice) { applyFontNotice(notice); };
    return inputs;
}

QList<PreviewWant> WorkspaceScreenState::wantedPreviews() const
{
    // Blank text or no selected contact means nothing to render. Only this test trims: the key and
    // the request take the text as typed, so a trailing space reaches both.
    if (m_task->editorText().text().trimmed().isEmpty() || !m_task->selectedContact())
        return {};
    QList<PreviewWant> wanted;
    for (const QString& path : m_previewView->visiblePaths())
        wanted.append(PreviewWant{path, previewCacheKey(path)});
    return wanted;
}

} // namespace dorvalink::workspace
