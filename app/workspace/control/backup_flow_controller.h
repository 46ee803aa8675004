#pragma once

// The backup flows of the screen: the backup menu, a full or share backup written where the user picks, and
// an import (the file picked and read, opened with its password, shown against the workspace, a safety
// backup before a replace, then merged and committed). One flow at a time; quitting waits for the running
// one. The workspace comes in as `BackupFlowInputs`, so a test builds the real controller with fakes.

#include "backup/backup_file_names.h"
#include "backup/workspace_backup_service.h"
#include "common/async.h"
#include "data/workspace_bundle.h"
#include "workspace/services/workspace_dialogs.h"
#include "workspace/services/workspace_services.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace dorvalink::workspace {

struct BackupFlowInputs {
    // The dialogs, the file dialogs, the clock and the backup service.
    WorkspaceServices services;
    // False once the screen has gone: nothing is taken or shown afterwards.
    std::function<bool()> isAlive;
    // Once quitting has begun no flow starts that the window's end would cut short.
    std::function<bool()> isQuitting;
    // The stored workspace could not be read at start: only a replace from a full backup is offered.
    std::function<bool()> isReadOnly;
    std::function<QString()> appVersionText;
    // The live workspace as a full bundle.
    std::function<data::WorkspaceBundle()> currentBundle;
    // Done when every library save queued so far has finished.
    std::function<QCoro::Task<void>()> librarySaved;
    // Settles when the font scan has ended.
    std::function<SharedPromise<void>()> fontScan;
    // Stores the merged workspace and takes it into the screen; a failure leaves both as they were.
    std::function<QCoro::Task<void>(data::WorkspaceBundle merged, backup::ImportChoice choice)> commitImport;
    // After a committed import: the screen's history, saves, editor and preview follow it.
    std::function<void()> importCommitted;
    // A message dialog over a Korean source text; done when closed.
    std::function<QCoro::Task<void>(QString text)> showMessage;
};

class BackupFlowController : public QObject {
    Q_OBJECT

public:
    explicit BackupFlowController(BackupFlowInputs inputs, QObject* parent = nullptr);

    bool isRunning() const { return m_running; }
    // Settles when no backup flow runs (quitting waits for it).
    SharedPromise<void> flowEnded() const { return m_flowEnded; }

    // The menu, then the chosen flow; ignored while a flow runs and once the window is quitting. A failure
    // that no flow told passes on.
    QCoro::Task<void> runMenu();

Q_SIGNALS:
    // A flow started or ended.
    void runningChanged();

private:
    // The steps of an import: the picked file's bytes, the opened backup with the password that opened it.
    struct OpenedImport {
        backup::OpenedBackup backup;
        std::optional<QString> password;
    };

    QPointer<BackupFlowController> self() { return QPointer<BackupFlowController>(this); }
    // The controller and its screen are both still there.
    static bool alive(const QPointer<BackupFlowController>& guard);

    QCoro::Task<void> runFlow(backup::BackupMenuChoice choice);
    QCoro::Task<void> exportFullBackup();
    QCoro::Task<void> exportShareBackup();
    // Waits for the library saves, then encodes the bundle `makeBundle` gives and saves it under the kind's
    // name; a failure shows `failurePrefix` and the error.
    QCoro::Task<void> writeBackupFile(std::function<data::WorkspaceBundle()> makeBundle,
                                      std::optional<QString> password, backup::BackupFileKind kind,
                                      QString failurePrefix);
    // Stores the bytes where the user picks, under the suggested name; false when the user cancelled.
    QCoro::Task<bool> saveBackupFile(QByteArray bytes, QString suggestedName);
    QCoro::Task<void> importWorkspaceBackup();
    QCoro::Task<std::optional<QByteArray>> readPickedBackup();
    QCoro::Task<std::optional<OpenedImport>> openPickedBackup(QByteArray file);
    // The safety backup before a replace; false when not saved.
    QCoro::Task<bool> saveSafetyBackup(data::WorkspaceBundle current, std::optional<QString> password);
    QCoro::Task<void> carryOutImport(data::WorkspaceBundle imported, backup::ImportChoice choice);
    // A flow's failure: the Korean prefix and the error's description, as one message.
    QCoro::Task<void> showFailure(QString prefix, std::exception_ptr error);
    // The local date and time as backup file names carry them.
    QString fileTimestamp() const;
    std::shared_ptr<platform::FileDialogs> fileDialogs() const;

    BackupFlowInputs m_inputs;
    backup::WorkspaceBackupService m_service;
    bool m_running = false;
    // Settled while no flow runs.
    SharedPromise<void> m_flowEnded;
};

} // namespace dorvalink::workspace
