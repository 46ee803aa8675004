/*
 * Answers the workspace's questions without opening a window. A call is noted in a public list or
 * counter, and the question is then answered from the front of a queue the caller filled
 * beforehand; a used-up queue gives none, or false for a yes-or-no question. The backup questions
 * yield to the event loop before answering, while the other queued answers come without yielding.
 * Export progress is one optional record, m_openProgress: a signal connection feeds it snapshots,
 * and the returned handle, closeProgress() or a zero timer after an end phase closes it.
 */
#include "workspace/services/text_workspace_dialogs.h"

#include "export/export_phase.h"
#include "export/export_progress_notifier.h"

#include <QPointer>
#include <QTimer>

namespace dorvalink::workspace {

QCoro::Task<void> TextWorkspaceDialogs::showMessage(QString text)
{
    messages.append(text);
    say(text);
    co_return;
}

namespace {

// The next scripted answer, or none once the script is used up.
template <typename T>
std::optional<T> takeAnswer(std::deque<std::optional<T>>& answers)
{
    // An entry that is itself empty scripts a cancel. The asker gets the same none from it as from
    // a used-up queue, but only the scripted cancel shortens the queue.
    if (answers.empty())
        return std::nullopt;
    std::optional<T> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

} // namespace

QCoro::Task<std::optional<RecipeChangesChoice>> TextWorkspaceDialogs::askRecipeChanges(QString recipeName)
{
    recipeQuestions.append(recipeName);
    co_return takeAnswer(recipeAnswers);
}

QCoro::Task<std::optional<backup::BackupMenuChoice>> TextWorkspaceDialogs::chooseBackupAction()
{
    // Counted before the first wait, so a test can see that the menu was asked for while its
    // answer is still held back.
    ++backupMenusShown;
    // Like a dialog, the answer comes from a later turn of the event loop.
    co_await yieldToEventLoop();
    if (holdBackupMenu) {
        // The coroutine waits on its own copy, so resetting or replacing holdBackupMenu during the
        // wait does not pull the promise away.
        const SharedPromise<void> held = *holdBackupMenu;
        co_await held;
    }
    // Taken only after the hold, so an answer queued while the menu is held still counts.
    co_return takeAnswer(backupMenuAnswers);
}

QCoro::Task<std::optional<QString>> TextWorkspaceDialogs::askNewBackupPassword(QString title)
{
    newBackupPasswordTitles.append(title);
    co_await yieldToEventLoop();
    co_return takeAnswer(newBackupPasswordAnswers);
}

QCoro::Task<std::optional<QString>> TextWorkspaceDialogs::askBackupPassword(QString previousError)
{
    backupPasswordErrors.append(previousError);
    co_await yieldToEventLoop();
    co_return takeAnswer(backupPasswordAnswers);
}

QCoro::Task<std::optional<backup::ShareSelection>>
TextWorkspaceDialogs::chooseShareSelection(data::ContactLibrary library, QList<data::WatermarkPreset>)
{
    // Only the library is recorded; the saved recipes are ignored.
    sharedLibraries.append(std::move(library));
    co_await yieldToEventLoop();
    co_return takeAnswer(shareAnswers);
}

QCoro::Task<std::optional<backup::ImportChoice>> TextWorkspaceDialogs::chooseImport(backup::OpenedBackup,
                                                                                    backup::ImportPreview preview)
{
    importPreviews.append(std::move(preview));
    co_await yieldToEventLoop();
    co_return takeAnswer(importAnswers);
}

QCoro::Task<std::optional<QString>> TextWorkspaceDialogs::promptName(QString title, QString initialText)
{
    namePrompts.append({title, initialText});
    say(title);
    std::optional<QString> answer;
    if (!nameAnswers.empty()) {
        // The name is passed on as scripted, without trimming, so the script must already hold
        // names in the form the interface promises.
        answer = nameAnswers.front();
        nameAnswers.pop_front();
    }
    co_return answer;
}

QCoro::Task<bool> TextWorkspaceDialogs::confirm(QString title, QString message)
{
    confirmations.append({title, message});
    say(message);
    // Starts as false so that a question nobody scripted counts as declined.
    bool answer = false;
    if (!confirmAnswers.empty()) {
        answer = confirmAnswers.front();
        confirmAnswers.pop_front();
    }
    co_return answer;
}

QCoro::Task<std::optional<int>> TextWorkspaceDialogs::chooseColor(int initialRgb, int lastWheelRgb)
{
    colorRequests.append({initialRgb, lastWheelRgb});
    std::optional<int> answer;
    if (!colorAnswers.empty()) {
        answer = colorAnswers.front();
        colorAnswers.pop_front();
    }
    co_return answer;
}

QCoro::Task<std::optional<QString>> TextWorkspaceDialogs::askSourcePdfPassword(QString fileName,
                                                                             bool showWrongPassword)
{
    passwordQuestions.append({fileName, showWrongPassword});
    // The answerer wins over the queue and leaves passwordAnswers untouched. It gets the file name
    // only; whether the wrong-password note showed can be read from the entry just added to
    // passwordQuestions.
    if (passwordAnswerer) {
        QCoro::Task<std::optional<QString>> answering = passwordAnswerer(fileName);
        co_return co_await std::move(answering);
    }
    std::optional<QString> answer;
    if (!passwordAnswers.empty()) {
        answer = passwordAnswers.front();
        passwordAnswers.pop_front();
    }
    co_return answer;
}

QCoro::Task<std::optional<QStringList>> TextWorkspaceDialogs::askBulkAddTexts(QSet<QString> existingTexts)
{
    bulkAddQuestions.append(existingTexts);
    std::optional<QStringList> answer;
    if (!bulkAddAnswers.empty()) {
        answer = bulkAddAnswers.front();
        bulkAddAnswers.pop_front();
    }
    co_return answer;
}

ExportProgressDialogHandle TextWorkspaceDialogs::showExportProgress(ExportProgressDialogInputs inputs)
{
    // Only one progress dialog exists at a time, so an earlier one is disconnected and its promise
    // settled before the new one takes its place.
    closeProgress();
    ++progressDialogsOpened;
    // Ties handles and timers to their own dialog. If dialog 1 is replaced by dialog 2, the close
    // function of handle 1 compares 1 with 2 and does nothing.
    const int id = ++m_progressSerial;
    OpenProgress open{id, std::move(inputs), SharedPromise<void>(), {}};
    open.connection = connect(open.inputs.snapshots.get(), &exporting::ExportProgressNotifier::published, this,
                              [this](const exporting::ExportProgressSnapshot& snapshot) { onSnapshot(snapshot); });
    // Copied before the record is moved from on the next line.
    const SharedPromise<void> closed = open.closed;
    m_openProgress = std::move(open);
    // The signal brings only later snapshots, so the current one is fed in by hand. This must
    // follow the assignment above, because onSnapshot() looks at m_openProgress to schedule the
    // automatic close of a run that has already ended.
    onSnapshot(m_openProgress->inputs.snapshots->value());
    // The handle may outlive this object; the QPointer then reads null and closing does nothing.
    return {closed, [self = QPointer<TextWorkspaceDialogs>(this), id] {
                if (self)
                    self->closeProgressNumbered(id);
            }};
}

void TextWorkspaceDialogs::pressStop()
{
    if (m_openProgress && m_openProgress->inputs.onStop)
        m_openProgress->inputs.onStop();
}

void TextWorkspaceDialogs::closeProgress()
{
    if (!m_openProgress)
        return;
    // The order matters: the connection is cut while the record still holds it, the promise is
    // copied out before reset() destroys it, and it is resolved last, so that whoever it wakes
    // finds isProgressOpen() false and can open another dialog.
    disconnect(m_openProgress->connection);
    SharedPromise<void> closed = m_openProgress->closed;
    m_openProgress.reset();
    closed.resolve();
}

void TextWorkspaceDialogs::closeProgressNumbered(int id)
{
    if (m_openProgress && m_openProgress->id == id)
        closeProgress();
}

void TextWorkspaceDialogs::onSnapshot(const exporting::ExportProgressSnapshot& snapshot)
{
    if (keepEverySnapshot)
        progressSnapshots.append(snapshot);
    lastProgressSnapshot = snapshot;
    say(describeProgressSnapshot(snapshot));
    // The id is captured now because another dialog may have taken over by the time the timer
    // fires. Several end snapshots queue several timers, and those after the first find nothing to
    // close.
    if (closeProgressWhenFinished && m_openProgress && !exporting::isRunningPhase(snapshot.phase)) {
        // Like a user who closes the dialog as soon as the end is shown.
        QTimer::singleShot(0, this, [this, id = m_openProgress->id] { closeProgressNumbered(id); });
    }
}

QCoro::Task<void> TextWorkspaceDialogs::showAppInformation(std::shared_ptr<account::ReleaseCheckService> service,
                                                           std::function<void()> /*onChecked*/)
{
    appInformationServices.append(std::move(service));
    say(QStringLiteral("app information"));
    if (holdAppInformation) {
        const SharedPromise<void> closed = *holdAppInformation;
        co_await closed;
    }
}

QCoro::Task<void> TextWorkspaceDialogs::showHelpVideos()
{
    ++helpVideosShown;
    say(QStringLiteral("help videos"));
    co_return;
}

void TextWorkspaceDialogs::say(const QString& line) const
{
    if (m_sink)
        m_sink(line);
}

QString describeProgressSnapshot(const exporting::ExportProgressSnapshot& snapshot)
{
    // With 2 of 5 saved, 3 attempted, 1 failed and 12 seconds gone, the line reads "saved 2/5 ·
    // processed 3 · failed 1 · 12 s" after the phase. section() keeps what follows the first dot
    // of the phase text, so a text without a dot would leave the brackets empty.
    QString line = QStringLiteral("[%1] saved %2/%3 · processed %4 · failed %5 · %6 s")
                       .arg(exporting::exportPhaseText(snapshot.phase).section(QLatin1Char('.'), 1))
                       .arg(snapshot.saved)
                       .arg(snapshot.planned)
                       .arg(snapshot.attempted)
                       .arg(snapshot.failed)
                       .arg(snapshot.elapsedSeconds);
    if (snapshot.rasterPagesTotal > 0)
        line += QStringLiteral(" · pages %1/%2").arg(snapshot.rasterPagesDone).arg(snapshot.rasterPagesTotal);
    // Line breaks become slashes to keep the report on one line: "A", a break and "B" give "A /
    // B". replace() edits in place, hence the copy.
    if (snapshot.status)
        line += QStringLiteral(" · ") + QString(*snapshot.status).replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return line;
}

} // namespace dorvalink::workspace
