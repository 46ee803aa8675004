#pragma once

// The screen's dialogs without a window, for tests and the command-line export: messages are collected
// (and handed to a line sink), the questions answer from scripts, and the export progress dialog records
// every snapshot and closes by itself once the run has ended.

#include "export/export_progress_snapshot.h"
#include "workspace/services/workspace_dialogs.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace dorvalink::workspace {

class TextWorkspaceDialogs : public QObject, public WorkspaceDialogs {
public:
    using LineSink = std::function<void(const QString& line)>;

    explicit TextWorkspaceDialogs(LineSink sink = {}) : m_sink(std::move(sink)) {}

    QCoro::Task<void> showMessage(QString text) override;
    QCoro::Task<std::optional<RecipeChangesChoice>> askRecipeChanges(QString recipeName) override;
    ExportProgressDialogHandle showExportProgress(ExportProgressDialogInputs inputs) override;
    QCoro::Task<std::optional<QString>> askSourcePdfPassword(QString fileName, bool showWrongPassword) override;
    QCoro::Task<std::optional<QStringList>> askBulkAddTexts(QSet<QString> existingTexts) override;
    QCoro::Task<std::optional<QString>> promptName(QString title, QString initialText) override;
    QCoro::Task<bool> confirm(QString title, QString message) override;
    QCoro::Task<std::optional<int>> chooseColor(int initialRgb, int lastWheelRgb) override;
    QCoro::Task<std::optional<backup::BackupMenuChoice>> chooseBackupAction() override;
    QCoro::Task<std::optional<QString>> askNewBackupPassword(QString title) override;
    QCoro::Task<std::optional<QString>> askBackupPassword(QString previousError) override;
    QCoro::Task<std::optional<backup::ShareSelection>> chooseShareSelection(data::ContactLibrary library,
                                                                            QList<data::WatermarkPreset> savedRecipes) override;
    QCoro::Task<std::optional<backup::ImportChoice>> chooseImport(backup::OpenedBackup opened,
                                                                  backup::ImportPreview preview) override;
    QCoro::Task<void> showAppInformation(std::shared_ptr<account::ReleaseCheckService> service,
                                         std::function<void()> onChecked) override;
    QCoro::Task<void> showHelpVideos() override;

    // Every message shown, in order.
    QStringList messages;
    // The recipes asked about, and the answers given in turn (none once the script is used up).
    QStringList recipeQuestions;
    std::deque<std::optional<RecipeChangesChoice>> recipeAnswers;
    // The password questions (file name, whether the wrong-password note showed), and how each is answered:
    // by `passwordAnswerer` when set, else from `passwordAnswers` in turn (none once used up).
    struct PasswordQuestion {
        QString fileName;
        bool showWrongPassword = false;
    };
    QList<PasswordQuestion> passwordQuestions;
    std::deque<std::optional<QString>> passwordAnswers;
    std::function<QCoro::Task<std::optional<QString>>(QString fileName)> passwordAnswerer;
    // The texts each bulk-add dialog was opened with, and its answers in turn (none once used up).
    QList<QSet<QString>> bulkAddQuestions;
    std::deque<std::optional<QStringList>> bulkAddAnswers;
    // Name prompts (title, initial text) and the names typed in turn (none: cancelled, also once used up).
    QList<QPair<QString, QString>> namePrompts;
    std::deque<std::optional<QString>> nameAnswers;
    // Questions (title, message) and the answers in turn (false once used up).
    QList<QPair<QString, QString>> confirmations;
    std::deque<bool> confirmAnswers;
    // Colour wheels opened (recipe colour, last wheel colour) and the colours chosen in turn.
    QList<QPair<int, int>> colorRequests;
    std::deque<std::optional<int>> colorAnswers;
    // Every snapshot the progress dialog was shown, in order, over all runs, unless keepEverySnapshot is
    // off (a long run publishes thousands, each with the run's completed folders); the last one always.
    QList<exporting::ExportProgressSnapshot> progressSnapshots;
    std::optional<exporting::ExportProgressSnapshot> lastProgressSnapshot;
    bool keepEverySnapshot = true;
    // Whether the progress dialog closes itself when its run reaches an end phase (like a user pressing
    // its close button at once); otherwise closeProgress() closes it.
    bool closeProgressWhenFinished = true;
    int progressDialogsOpened = 0;

    // The backup dialogs' answers, taken in turn (none once a script is used up), and what they were shown.
    std::deque<std::optional<backup::BackupMenuChoice>> backupMenuAnswers;
    int backupMenusShown = 0;
    // While set, the menu answers only once it has settled.
    std::optional<SharedPromise<void>> holdBackupMenu;
    std::deque<std::optional<QString>> newBackupPasswordAnswers;
    QStringList newBackupPasswordTitles;
    std::deque<std::optional<QString>> backupPasswordAnswers;
    QStringList backupPasswordErrors; // the previous error each unlock dialog showed
    std::deque<std::optional<backup::ShareSelection>> shareAnswers;
    QList<data::ContactLibrary> sharedLibraries;
    std::deque<std::optional<backup::ImportChoice>> importAnswers;
    QList<backup::ImportPreview> importPreviews;

    // App information dialogs opened, with the service each showed. Each closes at once unless
    // `holdAppInformation` is set; then it stays open until that settles.
    QList<std::shared_ptr<account::ReleaseCheckService>> appInformationServices;
    std::optional<SharedPromise<void>> holdAppInformation;
    int helpVideosShown = 0;

    bool isProgressOpen() const { return m_openProgress.has_value(); }
    // Presses the open progress dialog's Stop button.
    void pressStop();
    void closeProgress();

private:
    struct OpenProgress {
        int id = 0;
        ExportProgressDialogInputs inputs;
        SharedPromise<void> closed;
        QMetaObject::Connection connection;
    };

    void onSnapshot(const exporting::ExportProgressSnapshot& snapshot);
    void say(const QString& line) const;

    void closeProgressNumbered(int id);

    LineSink m_sink;
    std::optional<OpenProgress> m_openProgress;
    int m_progressSerial = 0;
};

// One line that tells a snapshot: phase, counts, the status.
QString describeProgressSnapshot(const exporting::ExportProgressSnapshot& snapshot);

} // namespace dorvalink::workspace
