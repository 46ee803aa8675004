// Importing a backup: the file is picked and read, opened (asking for its password until it opens), shown
// against the workspace, saved first as a safety backup before a replace, then committed and taken into the
// screen. Until the commit neither the store nor the screen changes.

#include "workspace/workspace_screen_state.h"

#include "backup/backup_container.h"
#include "backup/backup_file_names.h"
#include "backup/picked_backup_file.h"
#include "common/errors.h"
#include "common/worker_task.h"
#include "data/stored_workspace_copy.h"
#include "localization/korean_translation.h"
#include "platform/file_dialogs.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/services/workspace_texts.h"

namespace dorvalink::workspace {

namespace {

// The message of a format error; none for any other failure.
std::optional<QString> formatErrorMessage(const std::exception_ptr& error)
{
    // The exception is thrown again only to learn its type, since an exception_ptr cannot be asked
    // directly. The pointer must hold an exception, because rethrowing a null one is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const FormatError& formatError) {
        return formatError.message();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// Each step returns none or false when it has already told the user or the user gave up, so this
// method simply stops without a message of its own. The screen can go away during any wait: the
// weak pointer is checked after each one, before a member is touched again.
QCoro::Task<void> WorkspaceScreenState::importWorkspaceBackup()
{
    const QPointer<WorkspaceScreenState> state = self();
    QCoro::Task<std::optional<QByteArray>> reading = readPickedBackup();
    const std::optional<QByteArray> file = co_await std::move(reading);
    if (!mounted(state) || !file)
        co_return;
    QCoro::Task<std::optional<OpenedImport>> opening = openPickedBackup(*file);
    const std::optional<OpenedImport> opened = co_await std::move(opening);
    if (!mounted(state) || !opened)
        co_return;
    // The current bundle is taken only after this wait, so the preview and the safety backup start
    // from a workspace whose library save is no longer under way.
    QCoro::Task<void> librarySaved = pendingLibrarySave();
    co_await std::move(librarySaved);
    if (!mounted(state))
        co_return;

    // One copy serves both the preview and the safety backup, so the saved file matches what the
    // user was shown. The merge does not use it: carryOutImport reads the workspace again, after
    // the dialogs have closed.
    const data::WorkspaceBundle current = currentBundle();
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<std::optional<backup::ImportChoice>> choosing = dialogs->chooseImport(
        opened->backup, backup::WorkspaceBackupService::computeImportPreview(current, opened->backup.bundle));
    const std::optional<backup::ImportChoice> choice = co_await std::move(choosing);
    if (!mounted(state) || !choice)
        co_return;

    // A merge needs the existing workspace, and in the read-only state the screen does not hold
    // it. So only a replace goes on from there, and any other mode ends with a message.
    const bool replace = choice->mode == backup::WorkspaceImportMode::replace;
    if (isWorkspaceReadOnly && !replace) {
        QCoro::Task<void> shown = showMessageDialog(onlyReplaceWhileReadOnlyMessage());
        co_await std::move(shown);
        co_return;
    }
    // While the stored workspace could not be read, the screen holds none of it: the stored values are kept
    // as they are instead (see carryOutImport), and a safety backup of the empty screen would mislead.
    if (replace && !isWorkspaceReadOnly) {
        // The safety backup takes the password that opened the picked file, or none when that file
        // was not encrypted. A false result ends the import here, so a replace of a readable
        // workspace does not start without its safety file.
        QCoro::Task<bool> safety = saveSafetyBackup(current, opened->password);
        const bool saved = co_await std::move(safety);
        if (!mounted(state) || !saved)
            co_return;
    }
    // The scan has to end before carryOutImport, which resolves the bundle's fonts against
    // fontChoices. Going on earlier could replace a font that the scan was still about to find.
    try {
        const SharedPromise<void> scan = fontScan;
        co_await scan;
    } catch (...) {
        // Without the scan's fonts every imported font counts as missing; the import goes on.
    }
    if (!mounted(state))
        co_return;
    QCoro::Task<void> importing = carryOutImport(opened->backup.bundle, *choice);
    co_await std::move(importing);
}

// Gives the file's bytes, or none for a cancelled dialog, an oversized file, a failure or a closed
// screen. Messages are shown here, so the caller need not tell these cases apart.
QCoro::Task<std::optional<QByteArray>> WorkspaceScreenState::readPickedBackup()
{
    const QPointer<WorkspaceScreenState> state = self();
    const std::shared_ptr<platform::FileDialogs> files = fileDialogs();
    std::optional<QString> picked;
    std::exception_ptr failure;
    // C++ does not allow co_await inside a catch handler. The exception is therefore kept in
    // `failure` and its message is awaited after the block; the other methods here do the same.
    try {
        QCoro::Task<std::optional<QString>> choosing = files->openFile(QStringList{QStringLiteral("wsbackup")});
        picked = co_await std::move(choosing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && mounted(state)) {
        QCoro::Task<void> shown = showBackupFailure(QStringLiteral("백업 선택 창을 열지 못했습니다: "), failure);
        co_await std::move(shown);
        co_return std::nullopt;
    }
    if (!mounted(state) || !picked)
        co_return std::nullopt;

    // The size is checked before reading, so an oversized file is not loaded into memory. A file
    // of exactly kMaxBackupFileBytes still passes.
    if (backup::pickedFileSize(*picked, 0) > backup::kMaxBackupFileBytes) {
        QCoro::Task<void> shown = showMessageDialog(QStringLiteral("백업 파일 크기가 허용 범위를 넘습니다."));
        co_await std::move(shown);
        co_return std::nullopt;
    }
    std::optional<QByteArray> bytes;
    try {
        // The path is copied into the lambda because it runs on a worker: it must not reach into
        // the screen or this coroutine's locals.
        auto read = [path = *picked] { return backup::readPickedFileBytes(path); };
        QCoro::Task<QByteArray> reading = runOnWorker(std::move(read));
        bytes = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted(state))
        co_return std::nullopt;
    if (failure) {
        QCoro::Task<void> shown = showBackupFailure(QStringLiteral("백업 파일을 읽지 못했습니다: "), failure);
        co_await std::move(shown);
        co_return std::nullopt;
    }
    co_return bytes;
}

// An unencrypted file gets one attempt with no password. An encrypted one is asked for again after
// each wrong password: a wrong entry followed by the right one means two dialogs, the first with
// an empty error text and the second with the translated wrong-password message.
QCoro::Task<std::optional<WorkspaceScreenState::OpenedImport>> WorkspaceScreenState::openPickedBackup(QByteArray file)
{
    const QPointer<WorkspaceScreenState> state = self();
    const bool encrypted = backup::WorkspaceBackupService::isEncryptedBackup(file);
    QString previousError;
    while (mounted(state)) {
        std::optional<QString> password;
        if (encrypted) {
            const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
            QCoro::Task<std::optional<QString>> asking = dialogs->askBackupPassword(previousError);
            password = co_await std::move(asking);
            if (!mounted(state) || !password)
                co_return std::nullopt;
        }
        std::exception_ptr failure;
        try {
            QCoro::Task<backup::OpenedBackup> opening = backupService.openWorkspaceBackup(file, password);
            backup::OpenedBackup opened = co_await std::move(opening);
            // The password travels with the opened backup because importWorkspaceBackup later
            // hands it to saveSafetyBackup.
            co_return OpenedImport{std::move(opened), password};
        } catch (...) {
            failure = std::current_exception();
        }
        if (!mounted(state))
            co_return std::nullopt;
        // A wrong password asks again; any other failure ends the import.
        const std::optional<QString> formatMessage = formatErrorMessage(failure);
        // The comparison uses the untranslated message on both sides, and the translation goes
        // only into the text for the next dialog. Comparing translated text would make the retry
        // depend on the UI language. A failure that is not a format error has no message here, so
        // it never equals the wrong-password text.
        if (encrypted && formatMessage == backup::wrongBackupPasswordMessage()) {
            previousError = shell::translateForState(*formatMessage);
            continue;
        }
        QCoro::Task<void> shown = showBackupFailure(QStringLiteral("백업을 열지 못했습니다: "), failure);
        co_await std::move(shown);
        co_return std::nullopt;
    }
    // Reached only when the loop finds the screen gone; the other outcomes return from inside it.
    co_return std::nullopt;
}

// True means that saveBackupFile reported success and the screen is still there. When it returns
// false without throwing, no message is shown here, but the caller still stops the replace.
QCoro::Task<bool> WorkspaceScreenState::saveSafetyBackup(data::WorkspaceBundle current, std::optional<QString> password)
{
    const QPointer<WorkspaceScreenState> state = self();
    bool saved = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<QByteArray> encoding =
            backupService.encodeWorkspaceBackup(current, m_releaseCheck->versionText(), password);
        const QByteArray bytes = co_await std::move(encoding);
        if (!mounted(state))
            co_return false;
        const QString name = backup::backupFileName(backup::BackupFileKind::beforeRestore, backupFileTimestamp());
        QCoro::Task<bool> saving = saveBackupFile(bytes, name);
        saved = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    // The message says that the replace was cancelled; returning false is what makes the caller
    // stop.
    if (failure && mounted(state)) {
        QCoro::Task<void> shown = showBackupFailure(
            QStringLiteral("교체 전 안전 백업을 저장하지 못해 전체 교체를 취소했습니다: "), failure);
        co_await std::move(shown);
        co_return false;
    }
    co_return saved && mounted(state);
}

// Merges, resolves fonts, commits to the store, and only then runs the follow-up work on the
// screen. The whole chain sits in one try block, so a throw at any step skips the rest and ends in
// a single message.
QCoro::Task<void> WorkspaceScreenState::carryOutImport(data::WorkspaceBundle imported, backup::ImportChoice choice)
{
    const QPointer<WorkspaceScreenState> state = self();
    bool committed = false;
    std::exception_ptr failure;
    try {
        const data::WorkspaceBundle merged =
            backupService.mergeImportedWorkspace(currentBundle(), imported, choice);
        const engine::ResolvedBundleFonts resolved = engine::resolveBundleFonts(fontChoices, merged);
        // importStore throws when there is no store, so the pointer can be dereferenced below.
        // That failure comes before the commit and is reported with the prefix saying that the
        // existing data is kept.
        const std::shared_ptr<platform::PreferencesStore> store = importStore();
        // Stored values the screen could not read are overwritten by the commit: they are kept first.
        if (isWorkspaceReadOnly || !isRecipeStoreReadable)
            data::keepStoredWorkspaceCopy(*store, m_services.preferencesFolder(), backupFileTimestamp());
        // The lambda owns copies of the bundle, the choice and the store, and holds the screen
        // only weakly. If the screen has gone by the time it runs, the screen update is skipped.
        auto apply = [state, resolved, choice, store] {
            if (mounted(state))
                state->applyImportedWorkspace(resolved, choice, store);
        };
        QCoro::Task<void> commit = m_saves.commitWorkspace(store, resolved.bundle, std::move(apply));
        co_await std::move(commit);
        // Set directly after the commit and before the follow-up steps, so that an exception from
        // one of them is not reported as a failed import.
        committed = true;
        if (!mounted(state))
            co_return;
        // The history baseline is reset before onWorkspaceChanged, because that call records a
        // history snapshot.
        resetHistoryBaseline();
        recordAndSaveActivePreset();
        refreshContactEditor();
        onWorkspaceChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !mounted(state))
        co_return;
    // Once stored, the import is done: a later failure is told as itself.
    const QString prefix = committed ? QString() : QStringLiteral("백업을 가져오지 못했습니다. 기존 자료는 유지됩니다: ");
    QCoro::Task<void> shown = showBackupFailure(prefix, failure);
    co_await std::move(shown);
}

// Takes every imported value over inside one rebuild call covering all concerns. It is meant to
// run through commitWorkspace's apply function, not on its own, because it declares the screen
// restored and writable.
void WorkspaceScreenState::applyImportedWorkspace(const engine::ResolvedBundleFonts& imported,
                                                  const backup::ImportChoice& choice,
                                                  std::shared_ptr<platform::PreferencesStore> store)
{
    const data::WorkspaceBundle& bundle = imported.bundle;
    rebuild(allWorkspaceConcerns(), [&] {
        library = bundle.library;
        taskContactIds = bundle.taskRecipientIds;
        savedRecipes = bundle.presets;
        lastUsedSettings = bundle.lastSettings;
        // The recipe list has just been replaced, so the old active id might name a recipe that is
        // no longer in it.
        activeRecipeId.reset();
        isRecipeStoreReadable = true;
        recipeLoadNotice.reset();
        // With changedCount 3 the notice names 3 fonts; with 0 it stays empty, and the reset above
        // has already removed an older notice.
        if (imported.changedCount > 0)
            recipeLoadNotice = shell::translateForState(
                QStringLiteral("이 기기에서 찾지 못한 글꼴 %1개를 시스템 기본 글꼴로 바꾸었습니다.").arg(imported.changedCount));
        // A merge without importLastSettings leaves the settings and the open password on the
        // screen alone. A replace applies settings in every case, falling back to the defaults
        // when the bundle has none. The open password does not come from the bundle, so it is
        // cleared along with the old settings.
        if (choice.mode == backup::WorkspaceImportMode::replace || choice.importLastSettings) {
            applySettingsToScreen(bundle.lastSettings.value_or(data::defaultWatermarkSettings()));
            m_document.setOpenPassword(QString());
        }
        // Selections and edits that may name items the import replaced.
        selectedTaskIds.clear();
        isTaskMultiSelect = false;
        editingTaskContactId.reset();
        // The target group is kept when the new library still has its id; otherwise it would point
        // at nothing.
        if (libraryTargetGroupId && !library.groups.contains(*libraryTargetGroupId))
            libraryTargetGroupId.reset();
        // The workspace is now the stored one, also when the start-up restore had failed.
        preferences = std::move(store);
        isLibraryRestored = true;
        areRecipesRestored = true;
        isWorkspaceReadOnly = false;
    });
}

// The source PDFs and the open password are not passed in here.
data::WorkspaceBundle WorkspaceScreenState::currentBundle() const
{
    return backup::WorkspaceBackupService::currentWorkspaceBundle(library, taskContactIds, savedRecipes, lastUsedSettings);
}

// Returns a usable store or throws, never null. A store opened here is not assigned to
// `preferences`; applyImportedWorkspace does that as part of the commit.
std::shared_ptr<platform::PreferencesStore> WorkspaceScreenState::importStore() const
{
    std::shared_ptr<platform::PreferencesStore> store = preferences;
    // After a failed start-up restore the screen holds no store: the replace that lifts the read-only state
    // opens it (one store per process, so it is the one the restore tried).
    if (!store && isWorkspaceReadOnly)
        store = m_services.openPreferences();
    if (!store)
        throw StateError(QStringLiteral("로컬 저장소가 준비되지 않았습니다."));
    return store;
}

} // namespace dorvalink::workspace
