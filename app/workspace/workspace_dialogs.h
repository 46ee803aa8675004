#pragma once

// The dialogs the screen state opens, behind one presenter: the real one shows the app's dialogs over the
// main window; the text one (tests, the export harness) answers from a script and prints.

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/async.h"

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
    // Opens the export progress dialog (not dismissible) and returns at once.
    virtual ExportProgressDialogHandle showExportProgress(ExportProgressDialogInputs inputs) = 0;
    // The open password of a protected source PDF (`fileName` is the last segment of its path); none when
    // the user leaves the file out. Not dismissible by a click outside.
    virtual QCoro::Task<std::optional<QString>> askSourcePdfPassword(QString fileName, bool showWrongPassword) = 0;
    // The lines of a bulk add; none when cancelled or dismissed. `existingTexts` are the texts the task shows.
    virtual QCoro::Task<std::optional<QStringList>> askBulkAddTexts(QSet<QString> existingTexts) = 0;
};

} // namespace dorvalink::workspace
