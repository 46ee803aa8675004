#pragma once

// The dialogs the screen state opens, behind one presenter: the real one shows the app's dialogs over the
// main window; the text one (tests, the export harness) answers from a script and prints.

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include "account/release/release_check_service.h"
#include "backup/dialogs/backup_menu_dialog.h"
#include "backup/dialogs/share_backup_dialog.h"
#include "backup/import_preview.h"
#include "backup/workspace_backup_file.h"
#include "backup/workspace_merge.h"
#include "common/async.h"
#include "data/contact_library.h"
#include "data/watermark_preset.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::exporting {
class ExportProgressNotifier;
}

namespace dorvalink::workspace {

// The answers of the dialog that offers to keep a changed active recipe when the window closes.
enum class RecipeChangesChoice { update, saveAsNew, discard };

// What the export progress dialog gets: the run's snapshots, the stop handler and the folder opener.
struct ExportProgressDialogInputs {
    std::shared_ptr<exporting::ExportProgressNotifier> snapshots;
    std::function<void()> onStop;
    std::function<QCoro::Task<void>(QString folderPath)> openFolder;
};

// An open export progress dialog: `closed` settles when it has closed, by the user or by `close()`.
struct ExportProgressDialogHandle {
    SharedPromise<void> closed;
    std::function<void()> close;
};

class WorkspaceDialogs {
public:
    virtual ~WorkspaceDialogs() = default;

    // A modal message with one confirming button; `text` arrives in the UI language. Done when closed.
    virtual QCoro::Task<void> showMessage(QString text) = 0;
    // The recipe-changed question for the named recipe; none when cancelled or dismissed.
    virtual QCoro::Task<std::optional<RecipeChangesChoice>> askRecipeChanges(QString recipeName) = 0;
    // The name prompt; `title` arrives in the UI language. The name comes back trimmed and never empty; none
    // when cancelled.
    virtual QCoro::Task<std::optional<QString>> promptName(QString title, QString initialText) = 0;
    // A yes-or-no question; the texts arrive in the UI language. True only when confirmed.
    virtual QCoro::Task<bool> confirm(QString title, QString message) = 0;
    // The colour wheel over the recipe colour; none when cancelled.
    virtual QCoro::Task<std::optional<int>> chooseColor(int initialRgb, int lastWheelRgb) = 0;
    // Opens the export progress dialog (not dismissible) and returns at once.
    virtual ExportProgressDialogHandle showExportProgress(ExportProgressDialogInputs inputs) = 0;
    // The open password of a protected source PDF (`fileName` is the last segment of its path); none when
    // the user leaves the file out. Not dismissible by a click outside.
    virtual QCoro::Task<std::optional<QString>> askSourcePdfPassword(QString fileName, bool showWrongPassword) = 0;
    // The lines of a bulk add; none when cancelled or dismissed. `existingTexts` are the texts the task shows.
    virtual QCoro::Task<std::optional<QStringList>> askBulkAddTexts(QSet<QString> existingTexts) = 0;

    // Backups. Each gives none when the user closes the dialog without an answer.
    // The backup and restore menu.
    virtual QCoro::Task<std::optional<backup::BackupMenuChoice>> chooseBackupAction() = 0;
    // A new backup password, asked twice, under `title` (in the UI language).
    virtual QCoro::Task<std::optional<QString>> askNewBackupPassword(QString title) = 0;
    // The password of an encrypted backup; `previousError` (in the UI language) is the last attempt's.
    virtual QCoro::Task<std::optional<QString>> askBackupPassword(QString previousError) = 0;
    // What to share from the library and the recipes, and whether to encrypt it.
    virtual QCoro::Task<std::optional<backup::ShareSelection>>
    chooseShareSelection(data::ContactLibrary library, QList<data::WatermarkPreset> savedRecipes) = 0;
    // How to import an opened backup, after showing what it holds against the workspace.
    virtual QCoro::Task<std::optional<backup::ImportChoice>> chooseImport(backup::OpenedBackup opened,
                                                                          backup::ImportPreview preview) = 0;

    // The app information dialog over the release check; `onChecked` runs after each manual check in it.
    // Done when it has closed.
    virtual QCoro::Task<void> showAppInformation(std::shared_ptr<account::ReleaseCheckService> service,
                                                 std::function<void()> onChecked) = 0;
    // The help video dialog over the in-app guide (the settings menu's help entry). Done when it has closed.
    virtual QCoro::Task<void> showHelpVideos() = 0;
};

} // namespace dorvalink::workspace
