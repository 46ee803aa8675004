/*
 * Builds a dialog with one button per backup action and awaits the user's pick. A button closes
 * the dialog with its BackupMenuChoice as an int, which the coroutine turns back into the enum
 * once the dialog ends; closing it otherwise gives no value.
 */
#include "backup/dialogs/backup_menu_dialog.h"

#include "localization/korean_translation.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/dialog_layout.h"

#include <QPushButton>

namespace dorvalink::backup {

namespace {

constexpr int kMenuWidth = 500;

QString translated(const char16_t* korean) { return shell::translateForState(QString::fromUtf16(korean)); }

} // namespace

QCoro::Task<std::optional<BackupMenuChoice>> showBackupMenu(QWidget* parent)
{
    const shell::AppDialogBuilder build = [](shell::AppDialogRoute&) -> QWidget* {
        auto* layout = new shell::AppDialogLayout(QStringLiteral("settings_backup_restore"), translated(u"백업 및 복원"),
                                                  kMenuWidth);
        // The first sentence's translation row carries the empty line that follows it.
        layout->addParagraph(translated(u"워터마크·그룹·레시피는 이 컴퓨터에 저장됩니다. 로그인만으로 다른 컴퓨터에 복원되지 않습니다.\n\n")
                             + translated(u"전체 이전용은 이번 작업 워터마크와 마지막 설정까지 암호화해 저장합니다. 동료 공유용은 선택한 항목만 포함합니다."));
        layout->addCloseButton(translated(u"닫기"));

        // The buttons are added in the order of this table. The keys become the buttons'
        // automation names and are not translated, unlike the labels.
        const struct {
            const char16_t* label;
            const char* key;
            const char* icon;
            BackupMenuChoice choice;
            shell::AppButtonVariant variant;
        } actions[] = {
            {u"백업 가져오기", "import-workspace-backup", "file_open", BackupMenuChoice::importBackup,
             shell::AppButtonVariant::outlined},
            {u"선택 공유", "export-share-backup-choice", "group", BackupMenuChoice::shareBackup,
             shell::AppButtonVariant::outlined},
            {u"전체 백업", "export-full-backup", "backup", BackupMenuChoice::fullBackup, shell::AppButtonVariant::filled},
        };
        for (const auto& action : actions) {
            QPushButton* button = layout->addButton(translated(action.label), action.variant, QString::fromLatin1(action.key));
            shell::setAppButtonIcon(button, QString::fromLatin1(action.icon));
            // The click handler runs long after this loop and its table are gone, so it captures
            // its own copy of the choice and no reference to the row.
            const BackupMenuChoice choice = action.choice;
            QObject::connect(button, &QPushButton::clicked, layout,
                             [layout, choice] { shell::closeDialogWith(layout, QVariant::fromValue(int(choice))); });
        }
        return layout;
    };
    // The builder is a local of this coroutine, so it stays alive in the coroutine's frame while
    // the dialog is awaited.
    auto showing = shell::showAppDialog<int>(parent, build, true);
    const std::optional<int> chosen = co_await std::move(showing);
    std::optional<BackupMenuChoice> choice;
    // The test is on the optional and not on the number, since importBackup is 0 and would
    // otherwise look like no choice. The cast is in range because the buttons send nothing but
    // enumerators.
    if (chosen)
        choice = static_cast<BackupMenuChoice>(*chosen);
    co_return choice;
}

} // namespace dorvalink::backup
