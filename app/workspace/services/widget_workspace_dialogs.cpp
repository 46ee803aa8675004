/*
 * Opens modal dialogs over the window in m_parent and hands their results back as the answers the
 * workspace waits for. The plain methods forward to a dialog function, either awaiting its task or
 * returning that task directly. Two do more: askRecipeChanges builds its own content and sends the
 * chosen enum through the dialog as an int, and showExportProgress starts its dialog without
 * waiting and returns a handle for watching or forcing the close.
 */
#include "workspace/services/widget_workspace_dialogs.h"

#include "account/release/update_info_dialog.h"
#include "backup/dialogs/backup_password_dialog.h"
#include "backup/dialogs/backup_unlock_dialog.h"
#include "backup/dialogs/import_preview_dialog.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "shell/help/onboarding_video_dialog.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/message_dialog.h"
#include "shell/kit/system_opener.h"
#include "shell/kit/text_size.h"
#include "workspace/services/confirm_action.h"
#include "workspace/export_dialog/export_progress_dialog.h"
#include "workspace/recipes/color_wheel_dialog.h"
#include "workspace/recipes/name_prompt_dialog.h"
#include "workspace/sources/source_pdf_password_dialog.h"
#include "workspace/task/bulk_add_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

QLabel* wrappedLabel(const QString& text, int pixels, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    shell::setTextSize(label, pixels, bold ? QFont::Bold : QFont::Normal);
    // Caps the width so that a long text, such as a message with a long recipe name, wraps instead
    // of stretching the dialog.
    label->setMaximumWidth(480);
    return label;
}

// Runs a dialog that nobody waits for; its closing settles `closed`.
QCoro::Task<void> settleWhenClosed(QCoro::Task<std::optional<QVariant>> dialog, SharedPromise<void> closed)
{
    // Nobody awaits this task, so an exception has no one to reach. It is swallowed here so that
    // control still gets to resolve(); otherwise anyone waiting on `closed` would wait forever.
    try {
        co_await std::move(dialog);
    } catch (...) {
    }
    closed.resolve();
}

} // namespace

QCoro::Task<void> WidgetWorkspaceDialogs::showMessage(QString text)
{
    QCoro::Task<void> shown = shell::showMessageDialog(m_parent, std::move(text));
    co_await std::move(shown);
}

QCoro::Task<std::optional<RecipeChangesChoice>> WidgetWorkspaceDialogs::askRecipeChanges(QString recipeName)
{
    const QString title = shell::translateForState(QStringLiteral("레시피 변경 사항"));
    // The name is joined in before translation, so the translator receives the finished sentence
    // and not a template with a gap.
    const QString message = shell::translateForState(recipeName + QStringLiteral(" 레시피의 설정이 바뀌었습니다."));
    // One button of the row; an empty result marks the button that closes the dialog without an
    // answer.
    struct Choice {
        const char16_t* korean;
        shell::AppButtonVariant variant;
        const char* key;
        std::optional<RecipeChangesChoice> result;
    };
    // The array order is the order of the buttons from first to last in the row.
    const Choice choices[] = {
        {u"취소", shell::AppButtonVariant::text, "recipe-changes-cancel", std::nullopt},
        {u"변경 무시하고 종료", shell::AppButtonVariant::text, "recipe-changes-discard", RecipeChangesChoice::discard},
        {u"새 레시피로 저장", shell::AppButtonVariant::outlined, "recipe-changes-new", RecipeChangesChoice::saveAsNew},
        {u"현재 레시피 업데이트", shell::AppButtonVariant::filled, "recipe-changes-update", RecipeChangesChoice::update},
    };
    std::vector<Choice> buttonsToShow(std::begin(choices), std::end(choices));
    // Everything is captured by value, so the builder does not depend on this frame's locals. The
    // text pointers inside each Choice refer to string literals, which live as long as the
    // program, so copying the pointers is enough.
    shell::AppDialogBuilder builder = [title, message, buttonsToShow](shell::AppDialogRoute&) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("recipe-changes-dialog"));
        auto* column = new QVBoxLayout(content);
        column->setSpacing(14);
        column->addWidget(wrappedLabel(title, 18, true, content));
        column->addWidget(wrappedLabel(message, 14, false, content));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // The stretch comes before the buttons and takes up the spare width, which pushes them to
        // the far end of the row.
        buttons->addStretch(1);
        for (const Choice& choice : buttonsToShow) {
            QPushButton* button = shell::makeAppButton(shell::translateForState(QString::fromUtf16(choice.korean)),
                                                       choice.variant, QString::fromLatin1(choice.key), content);
            // Each click handler captures its own copy of the result rather than a reference to
            // the loop's element, which would not outlive the builder.
            const std::optional<RecipeChangesChoice> result = choice.result;
            QObject::connect(button, &QPushButton::clicked, button, [button, result] {
                // The enum is sent as an int because the dialog is opened below as
                // showAppDialog<int>. The save-as-new button, for example, sends 1, which the
                // final cast turns back into saveAsNew.
                if (result)
                    shell::closeDialogWith(button, QVariant::fromValue(int(*result)));
                else
                    shell::closeDialog(button);
            });
            buttons->addWidget(button);
        }
        column->addLayout(buttons);
        return content;
    };
    QCoro::Task<std::optional<int>> asking = shell::showAppDialog<int>(m_parent, std::move(builder), true);
    const std::optional<int> chosen = co_await std::move(asking);
    // Tests for presence, not for a non-zero value: `update` is 0 and is a real answer.
    if (!chosen)
        co_return std::nullopt;
    // The cast holds because the buttons above send only values of this enum; a new button must
    // keep to that.
    co_return static_cast<RecipeChangesChoice>(*chosen);
}

ExportProgressDialogHandle WidgetWorkspaceDialogs::showExportProgress(ExportProgressDialogInputs inputs)
{
    // A slot shared by the builder, which fills it, and the handle's close function, which reads
    // it. The QPointer inside turns null when the widget is deleted, so closing before the content
    // exists or after it has gone does nothing.
    auto dialog = std::make_shared<QPointer<ExportProgressDialog>>();
    shell::AppDialogBuilder builder = [inputs, dialog](shell::AppDialogRoute&) {
        auto* content = new ExportProgressDialog(inputs);
        *dialog = content;
        return content;
    };
    SharedPromise<void> closed;
    // The returned task is dropped on purpose: the coroutine goes on by itself and settles its
    // copy of `closed`, while this method returns the handle at once.
    settleWhenClosed(shell::showAppDialogValue(m_parent, std::move(builder), false), closed);
    // Only asks the dialog to close. The promise is settled by settleWhenClosed() once the
    // dialog's task ends, so closing by the user and closing by the handle take the same path.
    return {closed, [dialog] {
                if (*dialog)
                    shell::closeDialog(dialog->data());
            }};
}

QCoro::Task<std::optional<QString>> WidgetWorkspaceDialogs::askSourcePdfPassword(QString fileName,
                                                                               bool showWrongPassword)
{
    QCoro::Task<std::optional<QString>> asking = showSourcePdfPasswordDialog(m_parent, fileName, showWrongPassword);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QStringList>> WidgetWorkspaceDialogs::askBulkAddTexts(QSet<QString> existingTexts)
{
    QCoro::Task<std::optional<QStringList>> asking = showBulkAddDialog(m_parent, std::move(existingTexts));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QString>> WidgetWorkspaceDialogs::promptName(QString title, QString initialText)
{
    QCoro::Task<std::optional<QString>> asking = showNamePrompt(m_parent, std::move(title), std::move(initialText));
    const std::optional<QString> name = co_await std::move(asking);
    co_return name;
}

QCoro::Task<bool> WidgetWorkspaceDialogs::confirm(QString title, QString message)
{
    QCoro::Task<bool> asking = confirmAction(m_parent, std::move(title), std::move(message));
    // After the wait the coroutine uses only its own locals and no member of the presenter. The
    // other awaiting methods here keep to this as well.
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

QCoro::Task<std::optional<int>> WidgetWorkspaceDialogs::chooseColor(int initialRgb, int lastWheelRgb)
{
    QCoro::Task<std::optional<int>> asking = showColorWheelDialog(m_parent, initialRgb, lastWheelRgb);
    const std::optional<int> chosen = co_await std::move(asking);
    co_return chosen;
}

// The backup dialogs live with the backups; here they open over the screen's window.

QCoro::Task<std::optional<backup::BackupMenuChoice>> WidgetWorkspaceDialogs::chooseBackupAction()
{
    // This is a plain function, not a coroutine: it hands back the dialog's own task, so no frame
    // of this class stays suspended while the menu is open. The methods below that return a task
    // directly work the same way.
    return backup::showBackupMenu(m_parent);
}

QCoro::Task<std::optional<QString>> WidgetWorkspaceDialogs::askNewBackupPassword(QString title)
{
    return backup::showBackupPasswordDialog(m_parent, std::move(title));
}

QCoro::Task<std::optional<QString>> WidgetWorkspaceDialogs::askBackupPassword(QString previousError)
{
    return backup::showBackupUnlockDialog(m_parent, std::move(previousError));
}

QCoro::Task<std::optional<backup::ShareSelection>>
WidgetWorkspaceDialogs::chooseShareSelection(data::ContactLibrary library, QList<data::WatermarkPreset> savedRecipes)
{
    // Both values are moved into the call, so the task being returned does not refer to this
    // method's parameters.
    return backup::showShareBackupDialog(m_parent, std::move(library), std::move(savedRecipes));
}

QCoro::Task<std::optional<backup::ImportChoice>> WidgetWorkspaceDialogs::chooseImport(backup::OpenedBackup opened,
                                                                                      backup::ImportPreview preview)
{
    return backup::showImportPreviewDialog(m_parent, std::move(opened), std::move(preview));
}

QCoro::Task<void> WidgetWorkspaceDialogs::showAppInformation(std::shared_ptr<account::ReleaseCheckService> service,
                                                             std::function<void()> onChecked)
{
    return account::showUpdateInfoDialog(m_parent, std::move(service), std::move(onChecked));
}

QCoro::Task<void> WidgetWorkspaceDialogs::showHelpVideos()
{
    const QPointer<QWidget> parent = m_parent;
    // Without a window, or after it was destroyed, the call completes at once and no help is
    // opened.
    if (!parent)
        co_return;
    QCoro::Task<void> shown = shell::openHelpFromMenu(parent, shell::openWebPage);
    co_await std::move(shown);
}

} // namespace dorvalink::workspace
