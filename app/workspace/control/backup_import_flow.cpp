// Importing a backup: the file is picked and read, opened (asking for its password until it opens), shown
// against the workspace, saved first as a safety backup before a replace, then merged and committed. Until
// the commit neither the store nor the screen changes.

#include "workspace/control/backup_flow_controller.h"

#include "backup/backup_container.h"
#include "backup/picked_backup_file.h"
#include "common/errors.h"
#include "common/worker_task.h"
#include "localization/korean_translation.h"
#include "platform/file_dialogs.h"
#include "workspace/services/workspace_texts.h"

namespace dorvalink::workspace {

namespace {

// The message of a format error; none for any other failure.
std::optional<QString> formatErrorMessage(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind an exception_ptr is found. The pointer must not be null,
    // as rethrowing a null one is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const FormatError& formatError) {
        return formatError.message();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// Runs the steps in order, each returning an empty value when the user cancelled or its failure
// has already been shown. The import then ends without a further message, and the screen is
// checked again after each wait.
QCoro::Task<void> BackupFlowController::importWorkspaceBackup()
{
    const QPointer<BackupFlowController> guard = self();
    QCoro::Task<std::optional<QByteArray>> reading = readPickedBackup();
    const std::optional<QByteArray> file = co_await std::move(reading);
    if (!alive(guard) || !file)
        co_return;
    QCoro::Task<std::optional<OpenedImport>> opening = openPickedBackup(*file);
    const std::optional<OpenedImport> opened = co_await std::move(opening);
    if (!alive(guard) || !opened)
        co_return;
    QCoro::Task<void> librarySaved = m_inputs.librarySaved();
    co_await std::move(librarySaved);
    if (!alive(guard))
        co_return;

    // Read after the library saves, so the preview and the safety backup both include the latest
    // library edits.
    const data::WorkspaceBundle current = m_inputs.currentBundle();
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.services.dialogs;
    QCoro::Task<std::optional<backup::ImportChoice>> choosing = dialogs->chooseImport(
        opened->backup, backup::WorkspaceBackupService::computeImportPreview(current, opened->backup.bundle));
    const std::optional<backup::ImportChoice> choice = co_await std::move(choosing);
    if (!alive(guard) || !choice)
        co_return;

    // The mode is known only after the dialog, so the read-only rule that runFlow() could not
    // settle for imports is applied here.
    const bool replace = choice->mode == backup::WorkspaceImportMode::replace;
    const bool readOnly = m_inputs.isReadOnly();
    if (readOnly && !replace) {
        QCoro::Task<void> shown = m_inputs.showMessage(onlyReplaceWhileReadOnlyMessage());
        co_await std::move(shown);
        co_return;
    }
    // While the stored workspace could not be read, the screen holds none of it: the stored values are kept
    // as they are instead (see the commit), and a safety backup of the empty screen would mislead.
    if (replace && !readOnly) {
        // Encoded with the password that opened the imported file; a file opened without one gives
        // a safety backup without one.
        QCoro::Task<bool> safety = saveSafetyBackup(current, opened->password);
        const bool saved = co_await std::move(safety);
        // Cancelling the safety backup also abandons the replace, so the workspace is not replaced
        // without a saved copy.
        if (!alive(guard) || !saved)
            co_return;
    }
    try {
        // Waited for before carryOutImport(), so the merge does not start while fonts are still
        // being scanned.
        const SharedPromise<void> scan = m_inputs.fontScan();
        co_await scan;
    } catch (...) {
        // Without the scan's fonts every imported font counts as missing; the import goes on.
    }
    if (!alive(guard))
        co_return;
    QCoro::Task<void> importing = carryOutImport(opened->backup.bundle, *choice);
    co_await std::move(importing);
}

QCoro::Task<std::optional<QByteArray>> BackupFlowController::readPickedBackup()
{
    const QPointer<BackupFlowController> guard = self();
    const std::shared_ptr<platform::FileDialogs> files = fileDialogs();
    std::optional<QString> picked;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QString>> choosing = files->openFile(QStringList{QStringLiteral("wsbackup")});
        picked = co_await std::move(choosing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The message is shown outside the catch block because co_await is not allowed inside one.
    if (failure && alive(guard)) {
        QCoro::Task<void> shown = showFailure(QStringLiteral("백업 선택 창을 열지 못했습니다: "), failure);
        co_await std::move(shown);
        co_return std::nullopt;
    }
    if (!alive(guard) || !picked)
        co_return std::nullopt;

    // Checked before reading, so an oversized file is not loaded into memory; a file of exactly
    // the limit passes.
    if (backup::pickedFileSize(*picked, 0) > backup::kMaxBackupFileBytes) {
        QCoro::Task<void> shown = m_inputs.showMessage(QStringLiteral("백업 파일 크기가 허용 범위를 넘습니다."));
        co_await std::move(shown);
        co_return std::nullopt;
    }
    std::optional<QByteArray> bytes;
    try {
        // The path is copied into the closure because it runs on a worker, away from this
        // coroutine's locals and the controller.
        auto read = [path = *picked] { return backup::readPickedFileBytes(path); };
        QCoro::Task<QByteArray> reading = runOnWorker(std::move(read));
        bytes = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(guard))
        co_return std::nullopt;
    // A read failure is told here, and the caller sees only an empty result, the same as for a
    // cancel.
    if (failure) {
        QCoro::Task<void> shown = showFailure(QStringLiteral("백업 파일을 읽지 못했습니다: "), failure);
        co_await std::move(shown);
        co_return std::nullopt;
    }
    co_return bytes;
}

// Returns the opened backup with its password, or nothing after a cancel, a failure already told
// or the end of the screen.
QCoro::Task<std::optional<BackupFlowController::OpenedImport>> BackupFlowController::openPickedBackup(QByteArray file)
{
    const QPointer<BackupFlowController> guard = self();
    const bool encrypted = backup::WorkspaceBackupService::isEncryptedBackup(file);
    QString previousError;
    // Repeats only after a wrong password. The first prompt has an empty error; a wrong entry
    // stores the message, and the second prompt shows it. An unencrypted file goes through at most
    // once.
    while (alive(guard)) {
        std::optional<QString> password;
        if (encrypted) {
            const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.services.dialogs;
            QCoro::Task<std::optional<QString>> asking = dialogs->askBackupPassword(previousError);
            password = co_await std::move(asking);
            if (!alive(guard) || !password)
                co_return std::nullopt;
        }
        std::exception_ptr failure;
        try {
            // The file is passed without being moved, since another attempt needs the same bytes.
            QCoro::Task<backup::OpenedBackup> opening = m_service.openWorkspaceBackup(file, password);
            backup::OpenedBackup opened = co_await std::move(opening);
            co_return OpenedImport{std::move(opened), password};
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive(guard))
            co_return std::nullopt;
        // A wrong password asks again; any other failure ends the import.
        const std::optional<QString> formatMessage = formatErrorMessage(failure);
        // Recognised by its message text, compared before translation; a failure that is no format
        // error gives an empty optional, which does not match and ends the import.
        if (encrypted && formatMessage == backup::wrongBackupPasswordMessage()) {
            previousError = shell::translateForState(*formatMessage);
            continue;
        }
        QCoro::Task<void> shown = showFailure(QStringLiteral("백업을 열지 못했습니다: "), failure);
        co_await std::move(shown);
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

// Any result but true stops the replace, so a new way out of this method must return false unless
// the file was stored.
QCoro::Task<bool> BackupFlowController::saveSafetyBackup(data::WorkspaceBundle current, std::optional<QString> password)
{
    const QPointer<BackupFlowController> guard = self();
    bool saved = false;
    std::exception_ptr failure;
    try {
        // Encodes the snapshot the import dialog was shown against, not a newly read one.
        QCoro::Task<QByteArray> encoding = m_service.encodeWorkspaceBackup(current, m_inputs.appVersionText(), password);
        const QByteArray bytes = co_await std::move(encoding);
        if (!alive(guard))
            co_return false;
        const QString name = backup::backupFileName(backup::BackupFileKind::beforeRestore, fileTimestamp());
        QCoro::Task<bool> saving = saveBackupFile(bytes, name);
        saved = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && alive(guard)) {
        QCoro::Task<void> shown =
            showFailure(QStringLiteral("교체 전 안전 백업을 저장하지 못해 전체 교체를 취소했습니다: "), failure);
        co_await std::move(shown);
        co_return false;
    }
    // Stored bytes are not enough: the screen must also still be there for the replace to go on.
    co_return saved && alive(guard);
}

QCoro::Task<void> BackupFlowController::carryOutImport(data::WorkspaceBundle imported, backup::ImportChoice choice)
{
    const QPointer<BackupFlowController> guard = self();
    bool committed = false;
    std::exception_ptr failure;
    try {
        // Reads the workspace again instead of using the earlier snapshot, so changes made during
        // the dialogs and the font scan take part in the merge.
        data::WorkspaceBundle merged = m_service.mergeImportedWorkspace(m_inputs.currentBundle(), imported, choice);
        QCoro::Task<void> commit = m_inputs.commitImport(std::move(merged), choice);
        co_await std::move(commit);
        // Set directly after the commit, so an error thrown by importCommitted() is not reported
        // with the prefix saying that the existing data was kept.
        committed = true;
        // The import is already stored at this point; only the screen's follow-up is skipped.
        if (!alive(guard))
            co_return;
        m_inputs.importCommitted();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive(guard))
        co_return;
    // Once stored, the import is done: a later failure is told as itself.
    const QString prefix = committed ? QString() : QStringLiteral("백업을 가져오지 못했습니다. 기존 자료는 유지됩니다: ");
    QCoro::Task<void> shown = showFailure(prefix, failure);
    co_await std::move(shown);
}

} // namespace dorvalink::workspace
