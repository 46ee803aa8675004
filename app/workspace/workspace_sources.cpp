// The screen's side of the source list: what the source controller reads and reports here, and the panels'
// concerns of its notifications and of the document's list.

#include "workspace/workspace_screen_state.h"

#include "workspace/control/export_controller.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"

namespace dorvalink::workspace {

// The callbacks capture this, so the controller that holds them must not outlive the screen state.
// The source list pointer, channels and dialogs are taken once, when this runs, while the engine,
// the preferences store, the mounted flag and the export state are asked for at each call. A store
// taken over later by the start-up restore is therefore still found.
SourcePdfControllerInputs WorkspaceScreenState::sourcePdfInputs()
{
    SourcePdfControllerInputs inputs;
    inputs.sources = &m_document->sources();
    inputs.channels = m_services->channels;
    inputs.dialogs = m_services->dialogs;
    inputs.engine = [this] { return m_services->stampEngine(); };
    inputs.preferences = [this] { return m_restore->store(); };
    inputs.isMounted = [this] { return m_mounted; };
    inputs.isExportRunning = [this] { return m_exportController->isRunning(); };
    inputs.showMessage = [this](const QString& message) { startDetached(showMessageDialog(message)); };
    inputs.runDetached = [this](QCoro::Task<void> task) { startDetached(std::move(task)); };
    inputs.selectionMoved = [this] { m_previewScheduler->refresh(); };
    inputs.sourcesAdded = [this] {
        onWorkspaceChanged();
        startDetached(refreshStorageEstimate());
    };
    // The removed file's preview data goes first, then the expanded view closes, but only if it
    // shows that same path: removing b.pdf while a.pdf is expanded leaves a.pdf open.
    inputs.sourceRemoved = [this](const QString& path) {
        m_previewScheduler->forgetPath(path);
        if (m_previewView->expandedPath() == path)
            rebuild(WorkspaceConcern::preview, [this] { m_previewView->setExpandedPath(std::nullopt); });
        onWorkspaceChanged();
        startDetached(refreshStorageEstimate());
    };
    inputs.sourcesCleared = [this] {
        m_previewScheduler->forgetResults(true);
        if (m_previewView->isViewerOpen())
            rebuild(WorkspaceConcern::preview, [this] { m_previewView->setExpandedPath(std::nullopt); });
        onWorkspaceChanged();
        // The old byte total is dropped before the new estimate starts, because exportOutlook()
        // reads whatever figure the controller holds at that moment.
        m_exportController->clearSourceBytes();
        startDetached(refreshStorageEstimate());
    };
    return inputs;
}

// Needs m_sourcePdfs to exist already and should run once, since a second call would connect every
// signal again and double the rebuilds. Passing this as context ends the connections when the
// screen state is destroyed.
void WorkspaceScreenState::forwardSourceNotifications()
{
    const auto listChanged = [this] { rebuild(WorkspaceConcern::sources | WorkspaceConcern::preview); };
    const SourcePdfs& sources = m_document->sources();
    connect(&sources, &SourcePdfs::rowsInserted, this, listChanged);
    connect(&sources, &SourcePdfs::rowsRemoved, this, listChanged);
    connect(&sources, &SourcePdfs::listReset, this, listChanged);
    // A selection change also alters what the preview shows, so it shares the wider rebuild; drop
    // hover below touches the source panel alone.
    connect(m_sourcePdfs.get(), &SourcePdfController::selectionChanged, this, listChanged);
    connect(m_sourcePdfs.get(), &SourcePdfController::dropHoverChanged, this,
            [this] { rebuild(WorkspaceConcern::sources); });
}

} // namespace dorvalink::workspace
