// The backup and restore flows of the workspace screen, driven through scripted dialogs and file dialogs:
// what each writes, stores and shows, and that every way out before the commit leaves store and screen
// as they were.

#include "backup_flows/backup_flow_fixture.h"

#include "backup/dialogs/share_backup_dialog.h"
#include "common/json.h"
#include "localization/korean_translation.h"
#include "localization/language_tags.h"
#include "workspace/control/backup_flow_controller.h"
#include "workspace/control/close_flow_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"

#include <QFile>

#include <gtest/gtest.h>

namespace dorvalink::test {
namespace {

using backup::BackupMenuChoice;
using backup::ImportChoice;
using backup::WorkspaceImportMode;
using platform::PreferenceValue;

// A share backup of one new contact "c" (Charlie) in a new group "g2", and one new recipe.
data::WorkspaceBundle incomingShare()
{
    // The ids c, g2 and r2 do not occur in storedWorkspace, so merging this bundle adds entries
    // and meets no existing one: contacts a and b become a, b and c.
    data::WorkspaceBundle bundle;
    // The kind has to be set for a share; the bundles that leave it at its default, such as
    // incomingFull, are used as full backups.
    bundle.kind = data::WorkspaceBackupKind::share;
    bundle.library = data::ContactLibrary({contactOf("c", "Charlie")}, {data::ContactGroup("g2", "Guests", true, {"c"})});
    bundle.presets = {recipeOf("r2", "Draft", 20)};
    return bundle;
}

// A full backup without last settings: contact "z" alone, in the task.
data::WorkspaceBundle incomingFull()
{
    data::WorkspaceBundle bundle;
    bundle.library = data::ContactLibrary({contactOf("z", "Zulu")}, {});
    // The task names a contact that is in the library. An id without one would make the bundle
    // damaged, as the "ghost" rows of kTaskCases show.
    bundle.taskRecipientIds = {"z"};
    return bundle;
}

data::ContactLibrary storedLibrary(const platform::InMemoryPreferencesStore& store)
{
    // Reads what was really written, so a test can tell a stored change from one that is only
    // shown. The store must hold the library key as text, since the value is taken out as a
    // QString.
    return data::decodeLibraryStorageText(std::get<QString>(*store.value(data::kContactLibraryKey))).library;
}

QStringList contactIds(const data::ContactLibrary& library)
{
    // The ids keep the order of the library, so comparisons with this list check the order of the
    // contacts as well as their presence.
    QStringList ids;
    for (const data::WatermarkContact& contact : library.contacts)
        ids << contact.id;
    return ids;
}

// All answers are queued before runMenu, which returns only when the flow has ended. The written
// file is then opened again with the same password and compared with the workspace the store began
// with.
TEST(BackupFlows, TheFullBackupSavesTheWholeWorkspaceEncryptedUnderItsTimestampedName)
{
    BackupFlowFixture fixture;
    fixture.start();
    fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::fullBackup};
    fixture.dialogs->newBackupPasswordAnswers = {kBackupPassword};
    const QString target = fixture.folder.filePath("moving.wsbackup");
    fixture.files->answer({target});

    fixture.runMenu();

    EXPECT_EQ(fixture.dialogs->newBackupPasswordTitles, QStringList{"전체 이전용 백업 암호"});
    // An assert, because the lines below index the first request and must not run on an empty
    // list.
    ASSERT_EQ(fixture.files->requests().size(), 1);
    EXPECT_EQ(fixture.files->requests()[0].kind, platform::FileDialogKind::saveFile);
    // The stamp comes from the fixed clock of the fixture: 4 March 2026, 09:05:02 gives
    // 20260304-090502, with the zeros kept.
    EXPECT_EQ(fixture.files->requests()[0].suggestedName, "dorvalink-full-20260304-090502.wsbackup");
    EXPECT_TRUE(fixture.files->requests()[0].title.isEmpty());
    const backup::OpenedBackup opened = openBackupFile(target, kBackupPassword);
    EXPECT_TRUE(opened.encrypted);
    // Compared with the version the screen itself reports, so this keeps holding when the version
    // changes.
    EXPECT_EQ(opened.createdByVersion, fixture.state->releaseCheck().versionText());
    EXPECT_EQ(opened.bundle, storedWorkspace());
    EXPECT_TRUE(fixture.dialogs->messages.isEmpty());
    EXPECT_FALSE(fixture.state->backupFlows().isRunning());
}

// Each row stops the flow one step further on, and after each the store, the folder and the
// messages must show no trace of it.
TEST(BackupFlows, EveryCancelEndsTheFlowWithoutAFileOrAMessage)
{
    struct Case {
        const char* name;
        BackupMenuChoice choice;
        bool answerDialog; // the flow's own dialog gives an answer; the save dialog is then cancelled
    };
    const Case cases[] = {
        {"full: password dialog cancelled", BackupMenuChoice::fullBackup, false},
        {"full: save dialog cancelled", BackupMenuChoice::fullBackup, true},
        {"share: selection cancelled", BackupMenuChoice::shareBackup, false},
        {"share: save dialog cancelled", BackupMenuChoice::shareBackup, true},
        {"import: file chooser cancelled", BackupMenuChoice::importBackup, false},
    };
    // A fresh fixture for each row keeps unused answers and stored values of one case out of the
    // next.
    for (const Case& c : cases) {
        BackupFlowFixture fixture;
        fixture.start();
        fixture.dialogs->backupMenuAnswers = {c.choice};
        // A scripted dialog without an answer counts as cancelled, so the rows with false simply
        // leave both lists empty. Filling both is harmless, as a row opens only the dialog of its
        // own choice.
        if (c.answerDialog) {
            fixture.dialogs->newBackupPasswordAnswers = {kBackupPassword};
            // Contact a alone, with no group, no recipe and no password.
            fixture.dialogs->shareAnswers = {backup::ShareSelection{{"a"}, {}, {}, false, std::nullopt}};
        }
        // Queued for every row. Where the flow ends before a file dialog the cancel stays unused,
        // and the request count below tells the two apart.
        fixture.files->cancel();
        // Taken after start, so that anything starting the screen writes is not mistaken for a
        // change made by the flow.
        const auto storedBefore = fixture.store->values();

        fixture.runMenu();

        EXPECT_TRUE(fixture.dialogs->messages.isEmpty()) << c.name;
        // The expected counts in row order are 0, 1, 0, 1, 1. Full and share reach the save dialog
        // only after their own dialog is answered, while an import begins with the file chooser.
        EXPECT_EQ(fixture.files->requests().size(), c.answerDialog || c.choice == BackupMenuChoice::importBackup ? 1 : 0)
            << c.name;
        EXPECT_TRUE(QDir(fixture.folder.path()).isEmpty()) << c.name;
        EXPECT_EQ(fixture.store->values(), storedBefore) << c.name;
        EXPECT_FALSE(fixture.state->backupFlows().isRunning()) << c.name;
    }

    // The menu closed without a choice.
    BackupFlowFixture fixture;
    // No menu answer is queued, which stands for closing the menu.
    fixture.start();
    fixture.runMenu();
    EXPECT_EQ(fixture.dialogs->backupMenusShown, 1);
    EXPECT_TRUE(fixture.files->requests().isEmpty());
    EXPECT_FALSE(fixture.state->backupFlows().isRunning());
}

TEST(BackupFlows, ASecondRequestWhileTheMenuIsOpenIsDropped)
{
    BackupFlowFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    EXPECT_TRUE(state.canOpenBackupMenu());

    // Calling runMenu already marks the flow as running, before its task is waited for; the second
    // request is turned away by that state.
    auto first = state.backupFlows().runMenu();
    EXPECT_TRUE(state.backupFlows().isRunning());
    // The dropped request still hands back a task that ends, so it can be waited for like any
    // other. It must not open a second menu, nor clear the running state for the first.
    runTask(state.backupFlows().runMenu());
    runTask(std::move(first));
    EXPECT_EQ(fixture.dialogs->backupMenusShown, 1);
    EXPECT_FALSE(state.backupFlows().isRunning());

    // Once the first has ended a new request opens the menu again.
    fixture.runMenu();
    EXPECT_EQ(fixture.dialogs->backupMenusShown, 2);
}

// The stored workspace has more than is chosen here: contact b, a task and last settings. The test
// reads the file back and checks that each of these was left out.
TEST(BackupFlows, TheShareBackupCarriesOnlyWhatWasChosen)
{
    BackupFlowFixture fixture;
    fixture.start();
    fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::shareBackup};
    // The group brings its member; the recipe comes by itself; nothing else does.
    fixture.dialogs->shareAnswers = {backup::ShareSelection{{}, {"g"}, {"r1"}, false, std::nullopt}};
    const QString target = fixture.folder.filePath("colleague.wsbackup");
    fixture.files->answer({target});

    fixture.runMenu();

    ASSERT_EQ(fixture.dialogs->sharedLibraries.size(), 1);
    // The share dialog is offered the whole library to choose from; the narrowing happens after
    // its answer.
    EXPECT_EQ(fixture.dialogs->sharedLibraries[0], storedWorkspace().library);
    EXPECT_EQ(fixture.files->requests()[0].suggestedName, "dorvalink-share-20260304-090502.wsbackup");
    // The last field of the selection is the password. It is empty here, so the file is written
    // plain and opens without one.
    const backup::OpenedBackup opened = openBackupFile(target, std::nullopt);
    EXPECT_FALSE(opened.encrypted);
    EXPECT_EQ(opened.bundle.kind, data::WorkspaceBackupKind::share);
    // Choosing group g brings in a, its only member. No contact was picked directly, and b is in
    // no chosen group.
    EXPECT_EQ(contactIds(opened.bundle.library), QStringList{"a"});
    EXPECT_EQ(opened.bundle.library.groups.ids(), QStringList{"g"});
    ASSERT_EQ(opened.bundle.presets.size(), 1);
    EXPECT_EQ(opened.bundle.presets[0].id, "r1");
    // The stored task is b, a and the stored last settings have size 55; neither may travel in a
    // share.
    EXPECT_TRUE(opened.bundle.taskRecipientIds.isEmpty());
    EXPECT_FALSE(opened.bundle.lastSettings.has_value());
}

// These are the bare reasons. The full backup and the replace each put their own opening before
// them, so both tests can use the same table.
const QString kTaskTooLong = "현재 작업 수신자가 20개를 넘습니다. 전체 백업에는 20개까지만 담을 수 있습니다.";
const QString kTaskDamaged = "현재 작업 수신자 목록이 손상되었습니다.";

// Tasks a full backup either holds or refuses, with the reason it is refused (none when it is written).
struct TaskCase {
    const char* name;
    int texts;           // t0, t1, … each with its contact
    QStringList unknown; // ids after them that no contact has
    QString reason;
};

// The limit lies between the first two rows: 20 recipients are written and 21 are refused. The
// last row has 20 known ids and one unknown, 21 entries in all, and must be reported as damaged
// rather than too long.
const TaskCase kTaskCases[] = {
    {"20 texts", 20, {}, {}},
    {"21 texts", 21, {}, kTaskTooLong},
    {"a text without contact", 1, {"ghost"}, kTaskDamaged},
    {"21 texts, one without contact", 20, {"ghost"}, kTaskDamaged},
};

// Replaces the library too, so contacts a and b are gone afterwards. It asks for no save, unlike
// the merge test, which follows the same call with recordAndSaveLibrary.
void giveTask(workspace::WorkspaceScreenState& state, const TaskCase& c)
{
    QList<data::WatermarkContact> contacts;
    QStringList task;
    for (int i = 0; i < c.texts; ++i) {
        contacts << contactOf(QStringLiteral("t%1").arg(i), QStringLiteral("Text %1").arg(i));
        task << contacts.last().id;
    }
    // The unknown ids are added to the task only, so the library has no contact for them.
    state.task().replaceLibraryAndTask(data::ContactLibrary(contacts, {}), task + c.unknown);
}

TEST(BackupFlows, AFullBackupRefusesATaskItCannotHoldAndSaysWhy)
{
    for (const TaskCase& c : kTaskCases) {
        BackupFlowFixture fixture;
        fixture.start();
        giveTask(*fixture.state, c);
        fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::fullBackup};
        fixture.dialogs->newBackupPasswordAnswers = {kBackupPassword};
        const QString target = fixture.folder.filePath("moving.wsbackup");
        // Queued for the refused rows as well. The empty request list below then shows that the
        // task is checked before the save dialog opens, not that an answer was lacking.
        fixture.files->answer({target});

        fixture.runMenu();

        // An empty reason marks a row that must be written; its task has to come back from the
        // file with the same ids in the same order.
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(fixture.dialogs->messages.isEmpty()) << c.name;
            EXPECT_EQ(openBackupFile(target, kBackupPassword).bundle.taskRecipientIds, fixture.state->document().taskContactIds())
                << c.name;
        } else {
            EXPECT_TRUE(fixture.files->requests().isEmpty()) << c.name;
            EXPECT_EQ(fixture.dialogs->messages, QStringList{"전체 백업을 만들지 못했습니다: " + c.reason}) << c.name;
        }
        EXPECT_FALSE(fixture.state->backupFlows().isRunning()) << c.name;
    }
}

// A replace first saves the present workspace, so a task that no full backup can hold also blocks
// the replace. Nothing may be changed in that case, even though the imported file itself is good.
TEST(BackupFlows, AReplaceWhoseSafetyBackupCannotHoldTheTaskIsCancelledAndSaysWhy)
{
    for (const TaskCase& c : kTaskCases) {
        BackupFlowFixture fixture;
        fixture.start();
        giveTask(*fixture.state, c);
        // giveTask has changed the screen, so storedWorkspace no longer describes it and the state
        // before the import must be captured here.
        const data::WorkspaceBundle shownBefore = fixture.screenBundle();
        const QString file = fixture.folder.writeFile("in.wsbackup", backupFileOf(incomingFull(), kBackupPassword));
        fixture.files->answer({file});
        // The second answer is for the safety backup. In the refused rows it is never used.
        fixture.files->answer({fixture.folder.filePath("before.wsbackup")});
        fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::importBackup};
        fixture.dialogs->backupPasswordAnswers = {kBackupPassword};
        fixture.dialogs->importAnswers = {ImportChoice{WorkspaceImportMode::replace, false, false}};
        const auto storedBefore = fixture.store->values();

        fixture.runMenu();

        if (c.reason.isEmpty()) {
            EXPECT_TRUE(fixture.dialogs->messages.isEmpty()) << c.name;
            EXPECT_EQ(fixture.screenBundle(), incomingFull()) << c.name;
        } else {
            EXPECT_EQ(fixture.dialogs->messages,
                      QStringList{"교체 전 안전 백업을 저장하지 못해 전체 교체를 취소했습니다: " + c.reason})
                << c.name;
            // The one request is the import chooser: the safety backup was refused before its save
            // dialog could open.
            EXPECT_EQ(fixture.files->requests().size(), 1) << c.name;
            EXPECT_EQ(fixture.store->values(), storedBefore) << c.name;
            EXPECT_EQ(fixture.screenBundle(), shownBefore) << c.name;
        }
    }
}

// The message is put together from an opening and a reason, and both parts must be translated
// inside the joined text.
TEST(BackupFlows, TheTaskLimitIsToldInEveryLanguage)
{
    const QString shown = "전체 백업을 만들지 못했습니다: " + kTaskTooLong;
    EXPECT_EQ(shell::translateKoreanText(QLocale(QLocale::English), shown),
              "Could not create the full backup: The current task has more than 20 recipients; a full backup can hold "
              "at most 20.");
    for (const char* tag : {"ja", "zh-Hans", "zh-Hant"}) {
        // The result of localeFromTag is dereferenced, so each tag in this list has to be one it
        // knows.
        const QString translated = shell::translateKoreanText(*shell::localeFromTag(QString::fromLatin1(tag)), shown);
        // The wording in these languages is left free. Only two things are required: the Korean
        // reason is gone, and the number 20 is still told.
        EXPECT_FALSE(translated.contains(kTaskTooLong)) << tag << ": " << translated.toStdString();
        EXPECT_TRUE(translated.contains("20")) << tag;
    }
}

// The merge is checked in three places: the screen, the store and the undo history. The history
// must be emptied because its steps describe the workspace from before the import.
TEST(BackupFlows, AMergeIsStoredShownAndStartsTheHistoryAfresh)
{
    BackupFlowFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    // One undoable step before the import.
    state.task().replaceLibraryAndTask(state.document().library(), {"a"});
    // The step is recorded and its save started here; the next line waits for that save, so it
    // cannot overlap with the import.
    state.recordAndSaveLibrary();
    runTask(state.historyController().whenLibrarySaved());
    // Without an entry at this point, the empty history expected at the end would prove nothing.
    ASSERT_FALSE(state.historyController().history().undoEntries().isEmpty());
    // A merge leaves a typed password alone. The replace test expects the opposite, an emptied
    // field.
    state.recipeController().openPasswordField().setText("kept");

    const QString file = fixture.folder.writeFile("in.wsbackup", backupFileOf(incomingShare(), kBackupPassword));
    fixture.files->answer({file});
    fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::importBackup};
    fixture.dialogs->backupPasswordAnswers = {kBackupPassword};
    fixture.dialogs->importAnswers = {ImportChoice{WorkspaceImportMode::merge, false, false}};

    fixture.runMenu();

    EXPECT_TRUE(fixture.dialogs->messages.isEmpty()) << fixture.dialogs->messages.join('\n').toStdString();
    EXPECT_EQ(fixture.files->requests()[0].extensions, QStringList{"wsbackup"});
    // One entry, and an empty one: the password was asked for once, with no error to show.
    EXPECT_EQ(fixture.dialogs->backupPasswordErrors, QStringList{QString()});
    ASSERT_EQ(fixture.dialogs->importPreviews.size(), 1);
    EXPECT_EQ(fixture.dialogs->importPreviews[0].incomingContacts, 1);
    EXPECT_EQ(contactIds(state.document().library()), (QStringList{"a", "b", "c"}));
    // The store must agree with the screen, or the merged contact would be lost at the next start.
    EXPECT_EQ(contactIds(storedLibrary(*fixture.store)), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(state.document().recipeBook().recipes().size(), 2);
    EXPECT_EQ(state.document().taskContactIds(), QStringList{"a"}); // a merge keeps the task unless asked
    EXPECT_EQ(state.recipeController().openPasswordField().text(), "kept");
    EXPECT_FALSE(state.document().recipeBook().activeRecipeId().has_value());
    EXPECT_TRUE(state.historyController().history().undoEntries().isEmpty());
    // The commit writes a recovery record before it touches the library and recipes. Once all is
    // stored the record must be gone.
    EXPECT_FALSE(fixture.store->containsKey(data::kRestoreRecoveryKey));
    // Nothing of the user's was unreadable, so nothing was copied aside.
    EXPECT_TRUE(QDir(fixture.folder.path()).entryList({"workspace-unread-*"}).isEmpty());
}

TEST(BackupFlows, AWrongPasswordAsksAgainAndACancelThenEndsQuietly)
{
    BackupFlowFixture fixture;
    fixture.start();
    const QString file = fixture.folder.writeFile("in.wsbackup", backupFileOf(incomingShare(), kBackupPassword));
    fixture.files->answer({file});
    fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::importBackup};
    // The first answer is wrong and the second, without a value, is the cancel.
    fixture.dialogs->backupPasswordAnswers = {QStringLiteral("not the password"), std::nullopt};
    const auto storedBefore = fixture.store->values();

    fixture.runMenu();

    // The first request carries no error and the second carries the reason, so exactly two were
    // made.
    EXPECT_EQ(fixture.dialogs->backupPasswordErrors,
              (QStringList{QString(), "암호가 맞지 않거나 백업 파일이 손상되었습니다."}));
    EXPECT_TRUE(fixture.dialogs->messages.isEmpty());
    EXPECT_TRUE(fixture.dialogs->importPreviews.isEmpty());
    EXPECT_EQ(fixture.store->values(), storedBefore);
    EXPECT_EQ(fixture.screenBundle(), storedWorkspace());
}

TEST(BackupFlows, FilesThatCannotBeImportedTellWhyAndChangeNothing)
{
    // Apart from the byte changed below this is a good file, so the refusal cannot come from its
    // content or its password.
    QByteArray newerContainer = backupFileOf(incomingShare(), kBackupPassword);
    newerContainer[8] = 2; // the container's version byte
    struct Case {
        const char* name;
        QByteArray file;
        qint64 size; // the file is made this long (sparse) when above its content
        // Empty for the folder row, where only the opening of the message is checked.
        QString message;
        bool pickFolder = false;    // a folder named like a backup is picked instead
        bool chooserFails = false; // the file chooser cannot open
    };
    const Case cases[] = {
        {"the file chooser cannot open", {}, 0, "백업 선택 창을 열지 못했습니다: FileSystemException: The file dialog could not be shown.", false,
         true},
        {"a picked name that cannot be read as a file", {}, 0, "", true},
        {"a file of 20 MB is refused before it is read", QByteArray("WSBACKUP"), 20'000'000,
         "백업 파일 크기가 허용 범위를 넘습니다."},
        {"a plain file that is no ZIP", QByteArray("just some text"), 0,
         "백업을 열지 못했습니다: ZIP 백업 파일이 손상되었습니다."},
        {"a container of a newer version (after the password)", newerContainer, 0,
         "백업을 열지 못했습니다: 지원하지 않는 백업 암호화 버전입니다."},
    };
    // Each row builds the file it describes, runs one import and expects a single message. The
    // preview must not appear, since no row gives a bundle that could be previewed.
    for (const Case& c : cases) {
        BackupFlowFixture fixture;
        fixture.start();
        QString path = fixture.folder.filePath("in.wsbackup");
        if (c.pickFolder)
            ASSERT_TRUE(QDir().mkpath(path));
        else
            fixture.folder.writeFile("in.wsbackup", c.file);
        if (c.size > 0)
            ASSERT_TRUE(QFile::resize(path, c.size));
        // This fails the next file dialog, which is the import chooser, the first one the flow
        // opens.
        if (c.chooserFails)
            fixture.files->failNext();
        fixture.files->answer({path});
        fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::importBackup};
        // Queued for all rows, so that none can end quietly through a cancelled password dialog
        // instead of giving its message.
        fixture.dialogs->backupPasswordAnswers = {kBackupPassword};
        const auto storedBefore = fixture.store->values();

        fixture.runMenu();

        if (c.pickFolder) {
            ASSERT_EQ(fixture.dialogs->messages.size(), 1) << c.name;
            // What follows the opening depends on how reading a folder fails, so it is not
            // compared.
            EXPECT_TRUE(fixture.dialogs->messages[0].startsWith("백업 파일을 읽지 못했습니다: "))
                << fixture.dialogs->messages[0].toStdString();
        } else {
            EXPECT_EQ(fixture.dialogs->messages, QStringList{c.message}) << c.name;
        }
        EXPECT_TRUE(fixture.dialogs->importPreviews.isEmpty()) << c.name;
        EXPECT_EQ(fixture.store->values(), storedBefore) << c.name;
        EXPECT_EQ(fixture.screenBundle(), storedWorkspace()) << c.name;
    }
}

// The order is what counts: the old workspace is written to the safety file first and only then
// replaced. Reading that file back must therefore give the stored workspace, while screen and
// store already hold the incoming one.
TEST(BackupFlows, AReplaceFirstSavesTheWorkspaceUnderTheImportedPassword)
{
    BackupFlowFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    state.recipeController().openPasswordField().setText("secret of the output");
    const QString file = fixture.folder.writeFile("in.wsbackup", backupFileOf(incomingFull(), kBackupPassword));
    const QString safety = fixture.folder.filePath("before.wsbackup");
    fixture.files->answer({file});
    // Taken second, by the save dialog of the safety backup; the first answer goes to the import
    // chooser.
    fixture.files->answer({safety});
    fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::importBackup};
    fixture.dialogs->backupPasswordAnswers = {kBackupPassword};
    fixture.dialogs->importAnswers = {ImportChoice{WorkspaceImportMode::replace, false, false}};

    fixture.runMenu();

    EXPECT_TRUE(fixture.dialogs->messages.isEmpty()) << fixture.dialogs->messages.join('\n').toStdString();
    ASSERT_EQ(fixture.files->requests().size(), 2);
    EXPECT_EQ(fixture.files->requests()[1].suggestedName, "dorvalink-before-restore-20260304-090502.wsbackup");
    // No answer for a new password was queued. The safety backup reuses the password given for the
    // import, so the user can open both files with the same one.
    EXPECT_EQ(openBackupFile(safety, kBackupPassword).bundle, storedWorkspace());
    // The backup replaced the workspace; it had no last settings, so the screen shows the defaults.
    EXPECT_EQ(fixture.screenBundle(), incomingFull());
    EXPECT_EQ(contactIds(storedLibrary(*fixture.store)), QStringList{"z"});
    // The old size of 55 must not linger: a bundle without last settings resets the recipe on the
    // screen.
    EXPECT_TRUE(data::watermarkSettingsEquals(state.document().recipe(), data::defaultWatermarkSettings()));
    // The password typed before belonged to the replaced workspace and must not carry over to the
    // new one.
    EXPECT_TRUE(state.recipeController().openPasswordField().text().isEmpty());
}

TEST(BackupFlows, AReplaceWhoseSafetyBackupIsNotSavedChangesNothing)
{
    for (const bool cancelled : {true, false}) {
        BackupFlowFixture fixture;
        fixture.start();
        const QString file = fixture.folder.writeFile("in.wsbackup", backupFileOf(incomingFull(), kBackupPassword));
        fixture.files->answer({file});
        // A cancel, or a place that cannot be written (a folder in the way).
        const QString blocked = fixture.folder.filePath("blocked");
        // The inner folder keeps blocked from being empty, so it cannot simply be removed to make
        // room for a file of that name.
        ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
        if (cancelled)
            fixture.files->cancel();
        else
            fixture.files->answer({blocked});
        fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::importBackup};
        fixture.dialogs->backupPasswordAnswers = {kBackupPassword};
        fixture.dialogs->importAnswers = {ImportChoice{WorkspaceImportMode::replace, false, false}};
        const auto storedBefore = fixture.store->values();

        fixture.runMenu();

        EXPECT_EQ(fixture.store->values(), storedBefore) << cancelled;
        EXPECT_EQ(fixture.screenBundle(), storedWorkspace()) << cancelled;
        // Both ways stop the replace, but a cancel is the user's own choice and stays silent,
        // while a failed save has to be explained.
        if (cancelled) {
            EXPECT_TRUE(fixture.dialogs->messages.isEmpty());
        } else {
            ASSERT_EQ(fixture.dialogs->messages.size(), 1);
            EXPECT_TRUE(fixture.dialogs->messages[0].startsWith("교체 전 안전 백업을 저장하지 못해 전체 교체를 취소했습니다: "));
        }
    }
}

// All three failures must look the same from outside: one message, and the values from before.
// That takes more undoing the later the write fails.
TEST(BackupFlows, ACommitThatFailsKeepsTheStoredAndTheShownWorkspace)
{
    // The commit writes the recovery record, the library, then the recipes: each may be the one refused.
    for (const int failingWrite : {1, 2, 3}) {
        BackupFlowFixture fixture;
        fixture.start();
        auto& state = *fixture.state;
        // Written without a password, so the import goes from the chooser to the preview and needs
        // no password answer.
        const QString file = fixture.folder.writeFile("in.wsbackup", backupFileOf(incomingShare(), std::nullopt));
        fixture.files->answer({file});
        fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::importBackup};
        fixture.dialogs->importAnswers = {ImportChoice{WorkspaceImportMode::merge, false, false}};
        const auto storedBefore = fixture.store->values();
        // Set after start and just before the run, so the count begins with the writes of the
        // commit. With 2, the recovery record is already stored when the library is refused; with
        // 3, the new library is stored too. Both must be taken back for the comparison below to
        // hold.
        fixture.store->faults().failNthWrite(failingWrite);

        fixture.runMenu();

        ASSERT_EQ(fixture.dialogs->messages.size(), 1) << failingWrite;
        EXPECT_TRUE(fixture.dialogs->messages[0].startsWith("백업을 가져오지 못했습니다. 기존 자료는 유지됩니다: "))
            << fixture.dialogs->messages[0].toStdString();
        // This compares all the values, so a recovery record left behind would fail it as well as
        // a half changed library.
        EXPECT_EQ(fixture.store->values(), storedBefore) << failingWrite;
        EXPECT_EQ(fixture.screenBundle(), storedWorkspace()) << failingWrite;
        EXPECT_FALSE(state.backupFlows().isRunning());
    }
}

TEST(BackupFlows, AnImportedFontThatIsNotInstalledBecomesTheSystemFontAndIsCounted)
{
    BackupFlowFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    data::WorkspaceBundle incoming = incomingShare();
    // Only the incoming recipe r2 gets this font; the stored r1 is not touched, hence the count of
    // 1 in the notice.
    incoming.presets[0].settings.fontFamily = "A Family Nobody Installed";
    const QString file = fixture.folder.writeFile("in.wsbackup", backupFileOf(incoming, std::nullopt));
    fixture.files->answer({file});
    fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::importBackup};
    fixture.dialogs->importAnswers = {ImportChoice{WorkspaceImportMode::merge, false, false}};

    fixture.runMenu();

    ASSERT_EQ(state.document().recipeBook().recipes().size(), 2);
    // The merge puts incoming recipes after the existing ones: r1 stays at 0 and r2 is at 1.
    EXPECT_EQ(state.document().recipeBook().recipes()[1].settings.fontFamily, QString::fromUtf16(data::kSystemDefaultFontFamily));
    EXPECT_EQ(state.recipeController().loadNotice(), std::optional<QString>("이 기기에서 찾지 못한 글꼴 1개를 시스템 기본 글꼴로 바꾸었습니다."));
    // The stored recipe is read back too, since a replacement made only on the screen would bring
    // the missing font back at the next start.
    const data::SavedPresets stored =
        data::savedPresetsFromJson(parseJson(std::get<QString>(*fixture.store->value(data::kPresetsKey))));
    EXPECT_EQ(stored.presets[1].settings.fontFamily, QString::fromUtf16(data::kSystemDefaultFontFamily));
}

TEST(BackupFlows, AfterAFailedRestoreOnlyAReplaceIsOpenAndItKeepsTheUnreadValuesAside)
{
    // Two kinds of damage: the library is valid JSON of the wrong shape, and the recipes are no
    // JSON at all.
    const auto damaged = std::make_shared<platform::InMemoryPreferencesStore>(
        QMap<QString, PreferenceValue>{{data::kContactLibraryKey, QStringLiteral("[1, 2]")},
                                       {data::kPresetsKey, QStringLiteral("{not json")}});
    BackupFlowFixture fixture(damaged);
    fixture.start();
    auto& state = *fixture.state;
    ASSERT_TRUE(state.document().isReadOnly());
    // The message about the failed restore comes some time after start. It is awaited and cleared,
    // so that the lists below hold only what the menu runs produce.
    ASSERT_TRUE(settle([&] { return !fixture.dialogs->messages.isEmpty(); }));
    fixture.dialogs->messages.clear();
    // The menu has to stay open on a read-only screen, because importing a full backup is the way
    // back to a writable one.
    EXPECT_TRUE(state.canOpenBackupMenu());

    // Writing a backup, and merging, have nothing of the user's to work with.
    const QString file = fixture.folder.writeFile("in.wsbackup", backupFileOf(incomingFull(), kBackupPassword));
    // Three runs take these choices in turn. Only the import gets as far as a file dialog, so a
    // single file answer is enough.
    fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::fullBackup, BackupMenuChoice::shareBackup,
                                          BackupMenuChoice::importBackup};
    fixture.files->answer({file});
    fixture.dialogs->backupPasswordAnswers = {kBackupPassword};
    fixture.dialogs->importAnswers = {ImportChoice{WorkspaceImportMode::merge, false, false}};
    for (int i = 0; i < 3; ++i)
        fixture.runMenu();
    const QString onlyReplace = "저장된 작업 공간을 불러오지 못했습니다. 지금은 전체 백업을 전체 교체로 가져올 수만 있습니다.";
    // The same message for all three: the two writing choices are refused before their dialogs,
    // the merge once it has been chosen in the import dialog.
    EXPECT_EQ(fixture.dialogs->messages, (QStringList{onlyReplace, onlyReplace, onlyReplace}));
    EXPECT_TRUE(fixture.dialogs->newBackupPasswordTitles.isEmpty());
    // The refused merge must leave the unreadable text exactly as it was, as it may be all that is
    // left of the user's contacts.
    EXPECT_EQ(fixture.store->value(data::kContactLibraryKey), std::optional<PreferenceValue>("[1, 2]"));

    // A replace is the way out: no safety backup of the empty screen, the stored values are copied aside.
    fixture.dialogs->messages.clear();
    fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::importBackup};
    // One answer only, for the chooser. Nothing is queued for a safety backup, so a replace that
    // asked for one would be cancelled here.
    fixture.files->answer({file});
    fixture.dialogs->backupPasswordAnswers = {kBackupPassword};
    fixture.dialogs->importAnswers = {ImportChoice{WorkspaceImportMode::replace, false, false}};
    fixture.runMenu();

    EXPECT_TRUE(fixture.dialogs->messages.isEmpty()) << fixture.dialogs->messages.join('\n').toStdString();
    const QStringList copies = QDir(fixture.folder.path()).entryList({"workspace-unread-*"});
    ASSERT_EQ(copies, QStringList{"workspace-unread-20260304-090502.json"});
    const QString copyPath = fixture.folder.filePath(copies[0]);
    // The copy can hold the user's contacts, so neither the group nor others may read it.
    EXPECT_EQ(QFile(copyPath).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const Json copy = parseJson(readWholeFile(copyPath));
    // The values are kept as plain strings, not parsed, so even text that is no JSON survives
    // inside the copy unchanged.
    EXPECT_EQ(copy.at("contact_library_v1"), "[1, 2]");
    EXPECT_EQ(copy.at("workspace_presets_v1"), "{not json");

    EXPECT_EQ(fixture.screenBundle(), incomingFull());
    EXPECT_EQ(contactIds(storedLibrary(*fixture.store)), QStringList{"z"});
    // The replace must lift every mark the failed restore left, for the library and for the
    // recipes. If one stayed, the screen would show the new workspace but still refuse to save it.
    EXPECT_FALSE(state.document().isReadOnly());
    EXPECT_TRUE(state.workspaceRestore().isLibraryRestored());
    EXPECT_TRUE(state.recipeController().areRecipesRestored());
    EXPECT_TRUE(state.recipeController().isStoreReadable());
    EXPECT_TRUE(state.ensureWritable());
}

// The close request arrives before any file exists. The window must outlive the flow, otherwise
// the user would lose the backup just asked for.
TEST(BackupFlows, QuittingWaitsUntilTheRunningBackupIsWritten)
{
    BackupFlowFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    const QString target = fixture.folder.filePath("moving.wsbackup");
    fixture.dialogs->backupMenuAnswers = {BackupMenuChoice::fullBackup};
    fixture.dialogs->newBackupPasswordAnswers = {kBackupPassword};
    fixture.files->answer({target});
    // The window is closed while the save dialog is open.
    fixture.files->onShown = [&](const platform::FileDialogRequest&) {
        fixture.window.sendEvent(QString::fromLatin1(shell::kWindowEventClose));
    };
    bool writtenBeforeTheEnd = false;
    // Checked at the moment the window is destroyed. Looking for the file afterwards would show
    // that it was written, but not that it was written first.
    fixture.window.onDestroy = [&] { writtenBeforeTheEnd = QFile::exists(target); };

    fixture.runMenu();
    // The window is destroyed some time after the flow ends, so this waits for it, and it must
    // happen once even though the close was held back.
    ASSERT_TRUE(settle([&] { return fixture.window.destroyCalls == 1; }));
    EXPECT_TRUE(writtenBeforeTheEnd);
    EXPECT_TRUE(state.closeFlow().isQuitting());

    // Once quitting has begun the menu no longer opens.
    fixture.runMenu();
    // Still 1, from the first run: the second request ended without showing a menu.
    EXPECT_EQ(fixture.dialogs->backupMenusShown, 1);
}

} // namespace
} // namespace dorvalink::test
