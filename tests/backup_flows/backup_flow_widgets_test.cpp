// The backup flows through the real dialogs over a window, driven by their automation keys, with scripted
// file dialogs: a full backup written, then a backup imported by replace with its safety backup first.

#include "backup_flows/backup_flow_fixture.h"

#include "support/widget_helpers.h"
#include "workspace/control/backup_flow_controller.h"
#include "workspace/services/widget_workspace_dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace dorvalink::test {
namespace {

// Runs the flows against real widgets: SetUp shows the window and starts the screen, and a test
// then holds an unfinished menu task while press and type wait for each dialog and act on it.
class BackupFlowWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 760);
        window.show();
        window.activateWindow();
        // A fatal failure here makes gtest skip the test body, so no keys are typed at a window
        // that is not active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        fixture.start();
    }

    static void press(const char* key) { waitForShown<QAbstractButton>(QString::fromLatin1(key))->click(); }
    static void type(const char* key, const QString& text)
    {
        QLineEdit* field = waitForShown<QLineEdit>(QString::fromLatin1(key));
        // keyClicks adds to the text already there, so a second password attempt needs an empty
        // field first.
        field->clear();
        QTest::keyClicks(field, text);
    }

    // The order of these members matters: dialogs takes the address of window, and the lambda of
    // fixture reads dialogs. They are destroyed in reverse, so the window outlives both.
    QWidget window;
    std::shared_ptr<workspace::WidgetWorkspaceDialogs> dialogs = std::make_shared<workspace::WidgetWorkspaceDialogs>(&window);
    BackupFlowFixture fixture{storeHolding(storedWorkspace()),
                              [this](workspace::WorkspaceServices& services) { services.dialogs = dialogs; }};
};

TEST_F(BackupFlowWidgets, AFullBackupIsWrittenWithThePasswordTypedInItsDialog)
{
    const QString target = fixture.folder.filePath("moving.wsbackup");
    fixture.files->answer({target});

    // The task is held rather than run to its end, because the flow cannot go on until the presses
    // below answer its dialogs.
    auto menu = fixture.state->backupFlows().runMenu();
    press("export-full-backup");
    type("backup-password", kBackupPassword);
    type("backup-password-confirmation", kBackupPassword);
    press("confirm-backup-password");
    runTask(std::move(menu));

    EXPECT_EQ(openBackupFile(target, kBackupPassword).bundle, storedWorkspace());
    EXPECT_FALSE(fixture.state->backupFlows().isRunning());
}

TEST_F(BackupFlowWidgets, AReplaceAsksThePasswordShowsThePreviewAndSavesTheSafetyBackupFirst)
{
    data::WorkspaceBundle incoming;
    incoming.library = data::ContactLibrary({contactOf("z", "Zulu")}, {});
    const QString file = fixture.folder.writeFile("in.wsbackup", backupFileOf(incoming, kBackupPassword));
    const QString safety = fixture.folder.filePath("before.wsbackup");
    // Answers are taken in order: the import chooser gets file, then the save dialog of the safety
    // backup gets safety.
    fixture.files->answer({file});
    fixture.files->answer({safety});

    auto menu = fixture.state->backupFlows().runMenu();
    press("import-workspace-backup");
    type("import-backup-password", "not the password");
    press("import-backup-password-open");
    // The dialog comes back with the reason under the field.
    QLabel* error = waitForShown<QLabel>("dialog-error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "암호가 맞지 않거나 백업 파일이 손상되었습니다.");
    type("import-backup-password", kBackupPassword);
    press("import-backup-password-open");
    press("import-mode-replace");
    press("apply-workspace-import");
    runTask(std::move(menu));

    // The safety backup opens with the password typed for the import; no other was typed.
    EXPECT_EQ(openBackupFile(safety, kBackupPassword).bundle, storedWorkspace());
    EXPECT_EQ(fixture.screenBundle(), incoming);
    EXPECT_FALSE(isShownAnywhere("apply-workspace-import"));
}

} // namespace
} // namespace dorvalink::test
