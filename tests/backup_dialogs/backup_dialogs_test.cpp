// The backup dialogs driven by their automation keys: what each refuses, what it gives back, and that a
// click outside never closes them (the menu aside).

#include "backup/dialogs/backup_menu_dialog.h"
#include "backup/dialogs/backup_password_dialog.h"
#include "backup/dialogs/backup_unlock_dialog.h"
#include "backup/dialogs/import_preview_dialog.h"
#include "backup/dialogs/share_backup_dialog.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/app_checkbox.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/checklist.h"
#include "shell/kit/dialog_layout.h"
#include "shell/kit/masked_password_field.h"
#include "shell/kit/route_stack.h"
#include "shell/kit/switch_row.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace dorvalink::backup {
namespace {

using dorvalink::test::runTask;
using shell::AppDialogRoute;

// Each test opens a dialog over a real, active window, drives it by object name through the
// helpers and then runs the task to get the result. The helpers look up the top route on each
// call, so they act on whichever dialog is open at that moment.
class BackupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        window->show();
        window->activateWindow();
        // Keyboard focus works only in an active window. A fatal failure here makes gtest skip the
        // test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Null when no route is open or the top one is not a dialog; the tests use this to see whether
    // a dialog is still there.
    static AppDialogRoute* route() { return qobject_cast<AppDialogRoute*>(shell::RouteStack::instance().current()); }

    // The lookup needs both the object name and the type to match, at any depth. A miss is
    // recorded under its key and gives null, and callers use the result directly, so the key must
    // belong to the open dialog.
    template <typename T>
    static T* find(const char* key)
    {
        AppDialogRoute* top = route();
        T* found = top ? top->findChild<T*>(QString::fromLatin1(key)) : nullptr;
        EXPECT_NE(found, nullptr) << key;
        return found;
    }

    // Text is entered as key events, as a user would type it, after the field is emptied, so a
    // second call replaces the first text instead of adding to it.
    static void type(const char* key, const QString& text)
    {
        auto* field = find<QLineEdit>(key);
        field->clear();
        QTest::keyClicks(field, text);
    }

    // QAbstractButton covers push buttons, checkboxes and switches alike. A click on a disabled
    // button does nothing.
    static void press(const char* key) { find<QAbstractButton>(key)->click(); }

    static QString error()
    {
        auto* label = find<QLabel>("dialog-error");
        // Visibility is asked relative to the route, so a hidden label counts as no error even if
        // it still holds an old text.
        return label->isVisibleTo(route()) ? label->text() : QString();
    }

    // A press on the dimmed barrier around the dialog.
    static void clickOutside() { QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(3, 3)); }

    std::unique_ptr<QWidget> window;
};

TEST_F(BackupDialogTest, ThePasswordDialogAsksTwiceAndGivesThePasswordAsTyped)
{
    // The dialog is open as soon as the call returns. The test can therefore work it first and run
    // the task at the end to collect the answer.
    auto task = showBackupPasswordDialog(window.get(), QStringLiteral("전체 이전용 백업 암호"));
    ASSERT_NE(route(), nullptr);
    QLineEdit* first = find<QLineEdit>("backup-password");
    // Focus may arrive through the event loop after the dialog opens, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([first] { return QApplication::focusWidget() == first; }));
    clickOutside();
    ASSERT_NE(route(), nullptr);

    // "eleven char" has 11 characters, one below the minimum. Both fields match, so length alone
    // can cause the refusal.
    type("backup-password", "eleven char");
    type("backup-password-confirmation", "eleven char");
    press("confirm-backup-password");
    EXPECT_EQ(error(), "백업 암호는 12자 이상이어야 합니다.");

    // Both texts have 12 characters, so the length check passes and the comparison decides. The
    // first counts its leading space: trimmed, it would have 11 and fail for length instead.
    type("backup-password", " twelve char");
    type("backup-password-confirmation", "twelve chars");
    press("confirm-backup-password");
    EXPECT_EQ(error(), "두 암호가 일치하지 않습니다.");

    type("backup-password-confirmation", " twelve char");
    auto* field = find<shell::MaskedPasswordField>("backup-password");
    // Closing may delete the dialog and its field. QPointer turns null when that happens, so the
    // check after the task never touches a deleted object.
    QPointer<shell::MaskedPasswordField> kept(field);
    QTest::keyClick(find<QLineEdit>("backup-password-confirmation"), Qt::Key_Return);
    // The leading space comes back too: a password is taken exactly as typed, or the backup could
    // not be opened with it later.
    EXPECT_EQ(runTask(std::move(task)), std::optional<QString>(" twelve char"));
    EXPECT_TRUE(!kept || kept->text().isEmpty()); // the typed password does not stay in the field

    auto cancelled = showBackupPasswordDialog(window.get(), QStringLiteral("x"));
    // A valid password is in the field, so the empty answer comes from the cancel button and not
    // from the input.
    type("backup-password", "a long enough password");
    press("backup-password-cancel");
    EXPECT_EQ(runTask(std::move(cancelled)), std::nullopt);
}

TEST_F(BackupDialogTest, TheUnlockDialogShowsThePreviousErrorAndIgnoresAnEmptyField)
{
    auto task = showBackupUnlockDialog(window.get(), QStringLiteral("암호가 맞지 않거나 백업 파일이 손상되었습니다."));
    EXPECT_EQ(error(), "암호가 맞지 않거나 백업 파일이 손상되었습니다.");
    QLineEdit* field = find<QLineEdit>("import-backup-password");
    EXPECT_TRUE(QTest::qWaitFor([field] { return QApplication::focusWidget() == field; }));
    press("import-backup-password-open");
    ASSERT_NE(route(), nullptr); // nothing typed: nothing happens
    // Five characters are enough here: the minimum of 12 applies when a password is chosen, while
    // this dialog passes on what was typed for the file to accept or reject.
    type("import-backup-password", "short");
    QTest::keyClick(find<QLineEdit>("import-backup-password"), Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(task)), std::optional<QString>("short"));

    // Without a previous error the dialog opens with no error showing, as on a first attempt.
    auto first = showBackupUnlockDialog(window.get(), {});
    EXPECT_EQ(error(), QString());
    press("import-backup-password-cancel");
    EXPECT_EQ(runTask(std::move(first)), std::nullopt);
}

// The texts are picked for how the list shows them: c1 has a line break and c2 has markup. Group
// g1 holds c1, so a test can tell a ticked group from its ticked members.
data::ContactLibrary shareLibrary()
{
    return data::ContactLibrary({data::WatermarkContact{"c1", "Kim", "대외비\n김민수", "Kim", "", false, false},
                                 data::WatermarkContact{"c2", "Lee", "<b>Lee</b>", "Lee", "", false, false}},
                                {data::ContactGroup("g1", "팀", true, {"c1"})});
}

QList<data::WatermarkPreset> shareRecipes()
{
    return {data::WatermarkPreset{"p1", "Draft", data::defaultWatermarkSettings()}};
}

// The click goes to the viewport, which is the part of an item view that receives mouse events.
// The row needs a place on screen, so the list's tab has to be the current one before this is
// called.
void tick(shell::Checklist* list, const QString& key)
{
    QListView* view = list->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(list->indexOf(key)).center());
}

TEST_F(BackupDialogTest, TheShareDialogRefusesUntilSomethingIsChosenAndEncryptionCanBeTurnedOff)
{
    auto task = showShareBackupDialog(window.get(), shareLibrary(), shareRecipes());
    auto* tabs = find<QTabWidget>("share-backup-tabs");
    // The tabs are addressed by position below: 0 for texts, 1 for groups and 2 for recipes.
    ASSERT_EQ(tabs->count(), 3);
    auto* texts = qobject_cast<shell::Checklist*>(tabs->widget(0));
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->indexOf("c1").data().toString(), "대외비 김민수");   // one line
    EXPECT_EQ(texts->indexOf("c2").data().toString(), "<b>Lee</b>"); // shown as it stands

    // The missing selection is reported although the password fields are empty too, so this check
    // comes first.
    press("export-share-backup");
    EXPECT_EQ(error(), "공유할 워터마크 문구·그룹·레시피를 하나 이상 선택하세요.");
    tabs->setCurrentIndex(2);
    // With one recipe ticked the selection is no longer empty, and the next refusal is about the
    // password.
    tick(qobject_cast<shell::Checklist*>(tabs->widget(2)), "p1");
    type("share-password", "short");
    type("share-password-confirmation", "short");
    press("export-share-backup");
    EXPECT_EQ(error(), "백업 암호는 12자 이상이어야 합니다.");

    // Switching encryption off hides both fields, clears the shown error and warns.
    auto* passwordField = find<QLineEdit>("share-password");
    // Encryption is on when the dialog opens, so one press turns it off. The short passwords typed
    // above are still there but no longer stand in the way.
    press("share-encryption");
    EXPECT_FALSE(passwordField->isVisibleTo(route()));
    EXPECT_EQ(error(), QString());
    // The key belongs to the switch inside the row, while the value and the warning label are
    // reached through its parent.
    auto* row = qobject_cast<shell::SwitchRow*>(find<QWidget>("share-encryption")->parentWidget());
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->value());
    EXPECT_TRUE(row->findChildren<QLabel*>().last()->text().startsWith("주의:"));

    press("export-share-backup");
    const std::optional<ShareSelection> selection = runTask(std::move(task));
    ASSERT_TRUE(selection.has_value());
    // The password is absent from the answer even though "short" was typed: with encryption off it
    // must not be passed on.
    EXPECT_EQ(*selection, (ShareSelection{{}, {}, {"p1"}, false, std::nullopt}));
}

TEST_F(BackupDialogTest, TheShareDialogGivesTheEncryptedSelectionWithItsPassword)
{
    auto task = showShareBackupDialog(window.get(), shareLibrary(), shareRecipes());
    auto* tabs = find<QTabWidget>("share-backup-tabs");
    // The first tab is current when the dialog opens, so this row can be clicked without
    // switching.
    tick(qobject_cast<shell::Checklist*>(tabs->widget(0)), "c2");
    tabs->setCurrentIndex(1);
    tick(qobject_cast<shell::Checklist*>(tabs->widget(1)), "g1");
    type("share-password", "twelve chars!");
    // Both passwords have 13 characters and differ in the last one, so only the comparison can
    // refuse them.
    type("share-password-confirmation", "twelve chars?");
    press("export-share-backup");
    EXPECT_EQ(error(), "두 암호가 일치하지 않습니다.");
    type("share-password-confirmation", "twelve chars!");
    press("export-share-backup");
    // The answer names just what was ticked: c2 from the first tab survives the switch to the
    // second, and c1, a member of g1, is not listed. Members are added later, when
    // shareWorkspaceBundle builds the bundle.
    EXPECT_EQ(runTask(std::move(task)),
              std::optional(ShareSelection{{"c2"}, {"g1"}, {}, true, QStringLiteral("twelve chars!")}));

    auto empty = showShareBackupDialog(window.get(), {}, {});
    // With nothing to share, a list shows a placeholder instead of rows.
    EXPECT_NE(find<QLabel>("checklist-empty"), nullptr);
    press("share-backup-cancel");
    EXPECT_EQ(runTask(std::move(empty)), std::nullopt);
}

// The version holds markup on purpose: text read from a backup has to be shown literally, not
// rendered.
OpenedBackup openedBackup(data::WorkspaceBackupKind kind, bool encrypted)
{
    OpenedBackup opened;
    opened.bundle.kind = kind;
    opened.encrypted = encrypted;
    opened.sourcePlatform = QStringLiteral("Linux");
    opened.createdByVersion = QStringLiteral("<i>1.0.2+100</i>");
    return opened;
}

TEST_F(BackupDialogTest, ThePreviewOfAShareOffersOnlyMerge)
{
    // The values run in the order incoming texts, groups and recipes, then exact duplicates, id
    // conflicts, look-alikes and recipe name conflicts. The two labels below show them in that
    // order, the final zero included.
    const ImportPreview preview{12, 3, 1, 4, 2, 1, 0};
    auto task = showImportPreviewDialog(window.get(), openedBackup(data::WorkspaceBackupKind::share, false), preview);
    EXPECT_EQ(find<shell::PlainTextLine>("import-preview-source")->text(),
              "동료 공유용 · 암호화되지 않음 · Linux · <i>1.0.2+100</i>");
    EXPECT_EQ(find<QLabel>("import-preview-counts")->text(), u"워터마크 문구\u00a012 · 그룹\u00a03 · 레시피\u00a01"_qs);
    EXPECT_EQ(find<QLabel>("import-preview-conflicts")->text(), u"완전 중복\u00a04 · ID 충돌\u00a02 · 문구 중복 가능\u00a01 · 레시피 이름 충돌\u00a00"_qs);
    // Replacing from a share is refused by the merge code, so the dialog does not let it be
    // chosen. The last-settings option is hidden as well, since a share has none to offer.
    EXPECT_FALSE(find<QRadioButton>("import-mode-replace")->isEnabled());
    EXPECT_FALSE(find<QWidget>("import-last-settings")->isVisibleTo(route()));
    auto* apply = find<QPushButton>("apply-workspace-import");
    EXPECT_EQ(apply->text(), "합치기");
    clickOutside();
    ASSERT_NE(route(), nullptr);
    apply->click();
    EXPECT_EQ(runTask(std::move(task)), std::optional(ImportChoice{WorkspaceImportMode::merge, false, false}));
}

TEST_F(BackupDialogTest, ThePreviewOfAFullBackupKeepsItsOptionsAcrossModes)
{
    auto task = showImportPreviewDialog(window.get(), openedBackup(data::WorkspaceBackupKind::full, true), {});
    EXPECT_TRUE(find<shell::PlainTextLine>("import-preview-source")->text().startsWith("전체 이전용 · 암호화됨"));
    // The option is ticked while merge is still selected, because switching to replace hides it.
    press("import-last-settings");
    EXPECT_TRUE(find<shell::AppCheckbox>("import-last-settings")->value());
    find<QRadioButton>("import-mode-replace")->click();
    EXPECT_FALSE(find<QWidget>("import-last-settings")->isVisibleTo(route()));
    EXPECT_EQ(find<QPushButton>("apply-workspace-import")->text(), "안전 백업 후 교체");
    press("apply-workspace-import");
    // The hidden option keeps its tick, so the third field is still true. That does not affect a
    // replace, which takes the whole backup.
    EXPECT_EQ(runTask(std::move(task)), std::optional(ImportChoice{WorkspaceImportMode::replace, false, true}));
}

// The lines a word-wrapped label breaks its text into at `width`.
QStringList wrappedLines(const QLabel& label, int width)
{
    // The layout uses the label's own text and font, so it breaks lines by the same metrics
    // without resizing the dialog for each width.
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    // WordWrap breaks between words only. A no-break space is not such a place, and a piece wider
    // than the line sticks out instead of being split.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // createLine gives an invalid line once the text is used up, which ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line is read, because its length is worked out from it.
        line.setLineWidth(width);
        lines.append(label.text().mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

TEST_F(BackupDialogTest, ThePreviewNeverWrapsACountAwayFromItsLabel)
{
    const ImportPreview preview{12, 3, 1, 4, 2, 1, 0};
    // Labels differ in length and script from language to language, so a break that is harmless in
    // one could part a count from its label in another.
    for (const QLocale& language :
         {QLocale(QLocale::Korean), QLocale(QLocale::English), QLocale(QLocale::Japanese),
          QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China),
          QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan)}) {
        SCOPED_TRACE(language.bcp47Name().toStdString());
        shell::LocaleController locale;
        locale.setLocale(language);
        // The scope makes this controller the one the dialog finds. It has to outlive the dialog,
        // which is why each round closes its dialog before the block ends.
        const shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
        auto task = showImportPreviewDialog(window.get(), openedBackup(data::WorkspaceBackupKind::full, true), preview);
        for (const char* key : {"import-preview-counts", "import-preview-conflicts"}) {
            const QLabel* label = find<QLabel>(key);
            // From 40 to 520 in steps of 2 there are 241 widths for each label, enough to try a
            // break at many different places in the text.
            for (int width = 40; width <= 520; width += 2) {
                // A count stands behind its label, so a line that starts with a digit has lost the
                // label to the line before. Trimming keeps a leading space from hiding the digit.
                for (const QString& line : wrappedLines(*label, width))
                    EXPECT_FALSE(line.trimmed().front().isDigit()) << key << " at " << width << ": " << line.toStdString();
            }
        }
        // The dialog is closed as if cancelled, and the task is then run to its end so that
        // nothing is left open for the next language.
        route()->closeWith(std::nullopt);
        runTask(std::move(task));
    }
}

TEST_F(BackupDialogTest, TheMenuGivesTheChosenActionOrNothing)
{
    const struct {
        const char* key;
        BackupMenuChoice choice;
    } actions[] = {{"import-workspace-backup", BackupMenuChoice::importBackup},
                   {"export-share-backup-choice", BackupMenuChoice::shareBackup},
                   {"export-full-backup", BackupMenuChoice::fullBackup}};
    // One press both chooses and closes, so each action needs a menu of its own.
    for (const auto& action : actions) {
        SCOPED_TRACE(action.key);
        auto task = showBackupMenu(window.get());
        press(action.key);
        EXPECT_EQ(runTask(std::move(task)), std::optional(action.choice));
    }
    auto dismissed = showBackupMenu(window.get());
    // Unlike the password and preview dialogs, the menu closes on a press outside, and the task
    // then ends without a choice.
    clickOutside();
    EXPECT_EQ(runTask(std::move(dismissed)), std::nullopt);
}

} // namespace
} // namespace dorvalink::backup
