#pragma once

// The workspace screen's façade: it owns the document (the workspace's values) and the controllers (each
// concern's run state and operations), wires them to each other and to the screen's services, and keeps the
// operations that need several of them at once. Panels bind to the document's and the controllers'
// notifications; `changed(WorkspaceConcerns)` remains for the views that still follow a whole concern.
//
// Every coroutine of the state takes a guard (`self()`) before its first wait and checks it after every
// wait: the screen may have gone meanwhile, and then nothing of the state may be touched.

#include "shell/window/window_manager.h"
#include "workspace/workspace_concern.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace dorvalink::backup {
struct ImportChoice;
}
namespace dorvalink::data {
struct DecodedWorkspaceSnapshot;
struct WatermarkContact;
struct WatermarkPreset;
struct WatermarkSettings;
struct WorkspaceBundle;
struct WorkspaceSnapshot;
}
namespace dorvalink::engine {
struct FontNoticeUpdate;
struct PreviewResult;
struct PreviewStampRequest;
struct ResolvedBundleFonts;
}
namespace dorvalink::exporting {
struct ExportRequest;
struct ExportRunEnvironment;
}
namespace dorvalink::platform {
class FileDialogs;
class PreferencesStore;
}
namespace dorvalink::shell {
enum class ThemeMode;
}

namespace dorvalink::workspace {

class BackupFlowController;
struct BackupFlowInputs;
class CloseFlowController;
struct CloseFlowInputs;
struct ExportButtonFace;
class ExportController;
struct ExportControllerInputs;
struct ExportOutlook;
struct ExportStatusLine;
struct FontChoiceEntry;
class FontController;
class LibraryOverlayController;
class OutputFolderController;
struct OutputFolderInputs;
class PageCountMemo;
struct PageViewerCallbacks;
struct PreviewGridLayout;
class PreviewScheduler;
struct PreviewSchedulerInputs;
class PreviewService;
class PreviewViewController;
struct PreviewWant;
class RecipeController;
struct RecipeControllerInputs;
class ReleaseCheckController;
class SourcePdfController;
struct SourcePdfControllerInputs;
class TaskController;
struct TaskControllerInputs;
struct UndoRedoKeyContext;
struct WatermarkLibraryPanelInputs;
struct WatermarkLibraryPanelServices;
class WatermarkLibraryPanelState;
class WorkspaceDocument;
class WorkspaceHistoryController;
struct WorkspaceHistoryInputs;
class WorkspaceRestoreController;
struct WorkspaceScreenInputs;
struct WorkspaceServices;

class WorkspaceScreenState : public QObject, public shell::WindowEventListener {
    Q_OBJECT

public:
    WorkspaceScreenState(WorkspaceScreenInputs inputs, WorkspaceServices services, QObject* parent = nullptr);
    ~WorkspaceScreenState() override;

    const WorkspaceScreenInputs& inputs() const { return *m_inputs; }
    const WorkspaceServices& services() const { return *m_services; }
    // The workspace's values; the operations below are its only writers.
    const WorkspaceDocument& document() const { return *m_document; }

    // The release check, its update flag and the app information dialog.
    ReleaseCheckController& releaseCheck() { return *m_releaseCheck; }
    const ReleaseCheckController& releaseCheck() const { return *m_releaseCheck; }
    // The task's operations, the task panel's run state and the contact editor.
    TaskController& task() { return *m_task; }
    const TaskController& task() const { return *m_task; }

    // ---- Lifecycle (workspace_lifecycle.cpp, workspace_start.cpp) ----------------------------------------

    // The start sequence, once, when the screen is first shown: listeners, initial sources, the window's
    // close interception, the font scan, the restore, the version read and the release check service.
    void start();
    // The end of the screen: the running export is asked to stop, timers end, history and listeners go,
    // the window's close interception is released. Nothing of the state changes afterwards.
    void dispose();
    // True between start() and dispose(): asynchronous work applies its results only then.
    bool isMounted() const { return m_mounted; }
    // Done once the queued saves and a running backup or import have finished: the screen that replaces
    // this one (sign-in, sign-out, a link in local mode) waits for it, so no write is cut off.
    QCoro::Task<void> settlePendingWrites();

    // Reads the stored workspace and applies it; never throws. A failure leaves the workspace read-only.
    QCoro::Task<void> restoreWorkspaceOnStart();
    // The restore's outcome: the store the edits are saved to, the library's restore and the restore's end.
    WorkspaceRestoreController& workspaceRestore() { return *m_restore; }
    const WorkspaceRestoreController& workspaceRestore() const { return *m_restore; }
    // Resolves missing recipe fonts once both the restore and the font scan are done.
    void reconcileRecipeFonts();
    // Empties both history lists and takes the workspace as it is now as the baseline.
    void resetHistoryBaseline();
    // Whether the screen's route is the current one (no dialog above it); the screen gives the check.
    void setRouteCurrentCheck(std::function<bool()> isRouteCurrent);
    bool isRouteCurrent() const { return m_isRouteCurrent(); }

    // The window's events: "close" runs the close flow, "focus" and "restore" an automatic release check.
    void onWindowEvent(const QString& eventName) override;

    // ---- Edits: the edit hook, history and saving (workspace_edits.cpp) ----------------------------------

    // The undo history, its steps and keys, and the queue of saves that follow the edits.
    WorkspaceHistoryController& historyController() { return *m_history; }
    const WorkspaceHistoryController& historyController() const { return *m_history; }

    // Every change of the workspace ends here: records history, counts the change, re-arms the preview timer.
    void onWorkspaceChanged();
    // Makes `settings` the recipe without recording history (a restore, an applied recipe, an undo step).
    void applySettingsToScreen(const data::WatermarkSettings& settings);
    data::WorkspaceSnapshot captureWorkspaceSnapshot() const;
    void recordHistorySnapshot();

    // Records history, then queues the library and task save behind the earlier ones.
    void recordAndSaveLibrary();
    // Records history, then queues the active recipe id's save behind the earlier ones.
    void recordAndSaveActivePreset();
    // The library panel's report of an edit: drops task ids without a contact and a target group that is
    // gone, refreshes the editor, records and saves.
    void commitLibraryEdit();

    // The task as shown and exported: its contact ids without repeats, mapped to library contacts.
    QList<data::WatermarkContact> taskWatermarks() const;

    // Commits the task row's open edit and the library panel's pending edits before an undo, a redo or an
    // export; false while one of them stays open (then the action does nothing).
    bool commitPendingEdits();

    // False, after a message, when the workspace could not be restored at start and an edit could not be
    // saved. Every operation that ends in recordAndSaveLibrary, commitLibraryEdit, recordAndSaveActivePreset
    // or persistRecipes asks this first, before it changes anything.
    bool ensureWritable();

    // ---- Recipes (workspace_recipes.cpp) -------------------------------------------------------------------

    // The saved recipes' operations and run state (restored, readable, saving, the advanced band).
    RecipeController& recipeController() { return *m_recipeController; }
    const RecipeController& recipeController() const { return *m_recipeController; }
    // Runs a recipe action nobody waits for (a panel's button); a failure is shown in a message.
    void runRecipeAction(QCoro::Task<bool> action);

    // ---- Recipe settings panel (workspace_recipe_settings.cpp, workspace_font_choice.cpp) ---------------

    // The colour wheel over the recipe colour; a chosen colour is also remembered for the next launch.
    QCoro::Task<void> chooseColorFromWheel();
    // The font menu's entries and the value it shows.
    QList<FontChoiceEntry> fontChoiceEntries() const;
    QString selectedFontChoice() const;
    // A pick in the font menu: a listed font, or kFontFileChoice to ask for a file.
    void onFontChoiceSelected(const QString& value);
    // Puts the listed font `value` into `recipe`.
    void selectListedFont(data::WatermarkSettings& recipe, const QString& value);
    // Asks for a font file; a usable one joins the font list and is chosen.
    QCoro::Task<void> chooseFontFile();

    // ---- Source PDFs (workspace_sources.cpp) ------------------------------------------------------------------

    // The source list's operations, its selection and its list view's focus and scroll; the list is the
    // document's.
    SourcePdfController& sourcePdfs() { return *m_sourcePdfs; }
    const SourcePdfController& sourcePdfs() const { return *m_sourcePdfs; }

    // Runs a task that nobody waits for and reports its failure in a message (panels start their actions
    // through it).
    void startDetached(QCoro::Task<void> task);

    // ---- Page viewer (workspace_page_viewer.cpp) ---------------------------------------------------------------

    // What the page viewer of `path` reaches the engine and the screen through. The callbacks hold the
    // screen only through a guard and may be called after it went.
    PageViewerCallbacks pageViewerCallbacks(const QString& path);
    // The revision the viewer's pictures belong to: the file's version and the workspace change counter, so
    // a touched file or any workspace change is a new one.
    QString pageViewerRevisionKey(const QString& path) const;
    // The close button and Escape: back to the grid.
    void closePageViewer();
    // The hover buttons: the viewer shows that neighbour (which becomes the selected PDF).
    void showNeighbourInPageViewer(int direction);

    // ---- Storage estimate (workspace_storage.cpp) --------------------------------------------------------

    // The export controller's estimate of the listed sources and the output folder; started without waiting.
    QCoro::Task<void> refreshStorageEstimate();
    // The counts and sizes of an export of the screen as it is now, derived on every call, never stored: the
    // task's texts are read live (a walk of the task); the source sum and the free space are those of the
    // export controller's last estimate.
    ExportOutlook exportOutlook() const;

    // ---- Bottom bar (workspace_output_folder.cpp, workspace_bottom_bar.cpp) -------------------------------

    // The export button's icon, label and enabled state, and its tooltip (estimate, limits and plan).
    ExportButtonFace exportButtonFace() const;
    ExportButtonFace exportButtonFace(const ExportOutlook& outlook) const;
    QString exportButtonTooltip() const;
    QString exportButtonTooltip(const ExportOutlook& outlook) const;
    // Starts the export when the button is enabled.
    void onExportButton();
    // The host's folder panel for the output folder (one at a time) and the remembered path.
    OutputFolderController& outputFolderPicker() { return *m_outputFolder; }
    const OutputFolderController& outputFolderPicker() const { return *m_outputFolder; }
    // The folder button's label (the path shortened) and tooltip (the whole path); the button acts through
    // onOutputFolderEntry, under the same rule as the settings menu's entry.
    QString outputFolderButtonLabel() const;
    QString outputFolderTooltip() const;

    // ---- Messages (workspace_lifecycle.cpp) -----------------------------------------------------------------

    // The user-visible text of an error in the UI language.
    QString describeError(const std::exception_ptr& error) const;
    // A modal message, translated; does nothing when not mounted. Done when closed.
    QCoro::Task<void> showMessageDialog(QString text);

    // ---- Screen keys (workspace_undo_redo.cpp) ---------------------------------------------------------------

    // The screen's key handling (undo, redo, Escape out of the page viewer): true when the key was used.
    bool handleScreenKey(const UndoRedoKeyContext& context);

    // ---- Library panel (workspace_library_panel.cpp) --------------------------------------------------------

    // The library overlay: open or closed, and the panel it shows.
    LibraryOverlayController& libraryOverlay() { return *m_libraryOverlay; }
    const LibraryOverlayController& libraryOverlay() const { return *m_libraryOverlay; }

    // ---- Close and quit (workspace_close.cpp) ----------------------------------------------------------------

    // The close button's flow and the quitting.
    CloseFlowController& closeFlow() { return *m_closeFlow; }
    const CloseFlowController& closeFlow() const { return *m_closeFlow; }

    // ---- Export (workspace_export.cpp, workspace_export_run.cpp) ---------------------------------------------

    // The running export, its progress and the storage estimate.
    ExportController& exportController() { return *m_exportController; }
    const ExportController& exportController() const { return *m_exportController; }
    // The export button's action: runs the export unless something holds it.
    QCoro::Task<void> startExport();
    // What an export of the screen as it is now would make: the task's texts, the sources and their
    // passwords, the recipe, the open password and the output folder.
    exporting::ExportRequest buildExportRequest() const;
    // What the export runner reaches through the screen's services.
    exporting::ExportRunEnvironment exportRunEnvironment() const;

    // ---- Fonts (workspace_fonts.cpp) -------------------------------------------------------------------------

    // The font menu's list, the scan, the fallback search's caches, the font notice and the wheel's colour.
    FontController& fonts() { return *m_fonts; }
    const FontController& fonts() const { return *m_fonts; }
    void applyFontNotice(const engine::FontNoticeUpdate& update);

    // ---- Top bar and settings menu (workspace_top_bar.cpp) ---------------------------------------------------

    // The account button and entry: sign-in while signed out, else the account dialog.
    void onAccountButton();
    bool canChooseOutputFolder() const;
    bool canOpenAppInformation() const;
    // The menu's entries: each acts only when it can, and a failure is shown in a message.
    void onHelpEntry();
    void onOutputFolderEntry();
    void onAppInformationEntry();
    // The settings menu's app settings, stored in the preferences; a failure is shown in a message.
    void chooseAppLanguage(const QLocale& locale);
    void chooseThemeMode(shell::ThemeMode mode);
    void toggleTooltips();

    // ---- Backups (workspace_backup.cpp, workspace_backup_import.cpp) ------------------------------------------

    // Whether the top bar's backup entry is enabled: the workspace was restored, or its restore failed (then
    // replacing it from a full backup is the way out), and no export runs.
    bool canOpenBackupMenu() const;
    // The top bar's backup entry: runs the menu while the entry is enabled; a failure shows its message.
    void openBackupMenu();
    // The backup menu and its flows.
    BackupFlowController& backupFlows() { return *m_backupFlows; }
    const BackupFlowController& backupFlows() const { return *m_backupFlows; }

    // ---- Preview grid (workspace_preview.cpp, workspace_preview_grid.cpp) --------------------------------------

    // The way the preview loop and the page viewer reach the engine.
    std::shared_ptr<PreviewService> previewService() const;
    // What a preview of `path` reads from the screen: the editor's text as typed, the recipe, the source's
    // stored password and the font list with its caches.
    engine::PreviewStampRequest previewStampRequest(const QString& path) const;
    // The key the preview of `path` is cached under now (its file's identity, the text, the recipe).
    QString previewCacheKey(const QString& path) const;
    // The panel's status line and its tooltip, in the UI language.
    ExportStatusLine exportStatusLine() const;
    // The panel's keys (Enter opens the page viewer, the arrows step through the PDFs); true when used.
    bool handlePreviewGridKey(const QKeyEvent& event);
    // Opens the page viewer on `path` (a double click on its cell).
    void openPageViewer(const QString& path);
    // Renders the cells in view one after another (the grid's side of the preview scheduler), keeps the
    // caches and the last good pictures, and serves the page viewers' lane.
    PreviewScheduler& previewScheduler() { return *m_previewScheduler; }
    const PreviewScheduler& previewScheduler() const { return *m_previewScheduler; }
    // Grid or page viewer, the viewers' pages, the pointer's side, the grid's layout and scrolling (a new
    // column count or row height asks for a preview refresh after the current event) and the region's focus.
    PreviewViewController& previewView() { return *m_previewView; }
    const PreviewViewController& previewView() const { return *m_previewView; }

Q_SIGNALS:
    // The state changed; panels resync when one of their concerns is among `concerns`.
    void changed(dorvalink::workspace::WorkspaceConcerns concerns);

protected:
    // A guard for coroutines: alive while the state object exists.
    QPointer<WorkspaceScreenState> self() { return QPointer<WorkspaceScreenState>(this); }
    static bool mounted(const QPointer<WorkspaceScreenState>& state) { return state && state->isMounted(); }

    // Tells the panels what changed (only while mounted).
    void rebuild(WorkspaceConcerns concerns);
    // Changes the state in one step, then tells the panels once.
    template <typename F>
    void rebuild(WorkspaceConcerns concerns, F&& change)
    {
        change();
        rebuild(concerns);
    }

private:
    void installListeners();
    void removeListeners();
    // What the screen asks of the release check's automatic passes besides the check's own state.
    bool screenAllowsAutomaticReleaseCheck() const;
    QCoro::Task<void> runFontScan();
    QCoro::Task<std::optional<QString>> restoreOutputDirectoryFromHost();
    void onOpenPasswordChanged();
    void onQuickInputChanged();
    // What the library panel is given: the screen's library and the operations it reports to.
    WatermarkLibraryPanelInputs libraryPanelInputs();
    void onQuickInputFocusChanged(bool hasFocus);
    // The preview scheduler's inputs: the screen's cells in view with their keys, and what it reads here.
    PreviewSchedulerInputs previewSchedulerInputs();
    QList<PreviewWant> wantedPreviews() const;
    // The source controller's inputs and the panels' concerns of its and the list's notifications.
    SourcePdfControllerInputs sourcePdfInputs();
    void forwardSourceNotifications();
    void applyWorkspaceSnapshot(const data::WorkspaceSnapshot& snapshot, const data::DecodedWorkspaceSnapshot& decoded);
    // The recipe controller's inputs: the screen's store, saves, messages, history and font list.
    RecipeControllerInputs recipeControllerInputs();
    // The panels' concerns of the recipe values' and the recipe controller's notifications.
    void forwardRecipeNotifications();
    // Puts a recipe's settings on the screen, its font adapted to this machine, without a password.
    void showRecipe(const data::WatermarkPreset& recipe);
    // The history controller's and the close flow's inputs: the workspace they read and the screen's parts
    // they tell.
    WorkspaceHistoryInputs historyInputs();
    CloseFlowInputs closeFlowInputs();
    std::shared_ptr<platform::FileDialogs> fileDialogs() const;
    // The export controller's inputs: this screen's request, environment, folder question and messages.
    ExportControllerInputs exportControllerInputs();
    // Forgets the missing output folder, asks for one and answers the folder chosen (none when cancelled).
    QCoro::Task<std::optional<QString>> chooseMissingOutputFolder();
    // The panels' concerns of the export controller's notifications.
    void forwardExportNotifications();
    // The backup flows' inputs: the live workspace as a bundle, the import's commit and the screen's messages.
    BackupFlowInputs backupFlowInputs();
    // The live workspace as a full bundle.
    data::WorkspaceBundle currentBundle() const;
    // Stores a merged import (its fonts adapted to this machine, stored values the screen could not read
    // kept first) and takes it into the screen in one rebuild.
    QCoro::Task<void> commitImportedWorkspace(data::WorkspaceBundle merged, backup::ImportChoice choice);
    void applyImportedWorkspace(const engine::ResolvedBundleFonts& imported, const backup::ImportChoice& choice,
                                std::shared_ptr<platform::PreferencesStore> store);
    // After a committed import: a new history baseline, the active recipe's save, the editor and the preview.
    void followCommittedImport();
    // The store an import is committed to; raises a StateError when there is none.
    std::shared_ptr<platform::PreferencesStore> importStore() const;
    // The output folder picker's inputs: the host channels, the store, the estimate and messages.
    OutputFolderInputs outputFolderInputs();

    std::unique_ptr<WorkspaceScreenInputs> m_inputs;
    std::unique_ptr<WorkspaceServices> m_services;
    std::unique_ptr<WorkspaceDocument> m_document;
    bool m_started = false;
    bool m_mounted = false;
    // The task controller's inputs: the document, the dialogs and this screen's gates, hooks and messages.
    TaskControllerInputs taskControllerInputs();
    // The panels' concerns of the task controller's notifications.
    void forwardTaskNotifications();
    std::unique_ptr<WorkspaceHistoryController> m_history;
    std::unique_ptr<CloseFlowController> m_closeFlow;
    QList<QMetaObject::Connection> m_listenerConnections;
    // The page counts the viewer learnt, shared with the counts in progress.
    std::shared_ptr<PageCountMemo> m_pageCounts;
    std::unique_ptr<PreviewScheduler> m_previewScheduler;
    std::unique_ptr<FontController> m_fonts;
    std::unique_ptr<PreviewViewController> m_previewView;
    std::unique_ptr<ReleaseCheckController> m_releaseCheck;
    std::unique_ptr<RecipeController> m_recipeController;
    std::unique_ptr<TaskController> m_task;
    // Made once the services are complete.
    std::unique_ptr<ExportController> m_exportController;
    std::unique_ptr<BackupFlowController> m_backupFlows;
    std::unique_ptr<SourcePdfController> m_sourcePdfs;
    // Goes first: its panel's state reaches the document and the task controller.
    std::unique_ptr<LibraryOverlayController> m_libraryOverlay;
    std::unique_ptr<WorkspaceRestoreController> m_restore;
    std::unique_ptr<OutputFolderController> m_outputFolder;
    std::function<bool()> m_isRouteCurrent = [] { return true; };
};

} // namespace dorvalink::workspace
