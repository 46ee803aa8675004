/*
 * Declares the presenter that asks the workspace's questions in real dialogs. Its only state is a
 * weak pointer to the window, read when a dialog is opened, so changing the window affects later
 * dialogs and not those already open. The questions come back as tasks to await, while the export
 * progress dialog returns a handle straight away.
 */
#pragma once

// The screen's dialogs as the app's modal dialog routes over the main window.

#include "workspace/services/workspace_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace dorvalink::workspace {

// Keeps no record of open dialogs, so a second showExportProgress() does not close the first; the
// caller closes each through its own handle.
class WidgetWorkspaceDialogs : public WorkspaceDialogs {
public:
    // `parent` is the window the dialogs cover; it may be set later (before the first dialog).
    explicit WidgetWorkspaceDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    // Takes no ownership, and null is accepted.
    void setParentWindow(QWidget* parent) { m_parent = parent; }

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

private:
    // Becomes null by itself when the window is destroyed, so a later dialog call never passes on
    // a dangling address.
    QPointer<QWidget> m_parent;
};

} // namespace dorvalink::workspace
