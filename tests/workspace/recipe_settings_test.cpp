// The recipe settings that go through a dialog, headless: the colour wheel's answer and the font file the
// user picks, with what each writes, records and asks of the preview; and the font menu's entries.
#include "data/workspace_preferences.h"
#include "support/scripted_file_dialogs.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/recipes/font_choice_entry.h"
#include "workspace/workspace_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dorvalink;
using dorvalink::test::runTask;
using dorvalink::test::ScriptedFileDialogs;
using dorvalink::test::WorkspaceFixture;

namespace {

// Runs the colour and font choices of the workspace state with dialogs that answer from a script,
// then checks the recipe, the font list, the stored colour, the undo history and the preview
// count. Colour answers and messages go through the fixture's own dialogs, while file answers go
// through a process-wide object that a scope installs and removes. Each answer is queued before
// the call that opens the dialog. The last two tests need no workspace: they use a font controller
// alone and count its signals.
int undoCount(const WorkspaceFixture& fixture) { return int(fixture.state->historyController().history().undoEntries().size()); }

// Reads the colour from the store and not from the font controller, so a test can tell a
// remembered value from one held in memory alone. Empty when nothing has been stored.
std::optional<qint64> storedWheelColor(const WorkspaceFixture& fixture)
{
    return data::readLastColorWheelRgb(*fixture.store);
}

// Scripted file dialogs for the whole process while a test runs.
struct ScopedFileDialogs {
    ScopedFileDialogs() { platform::setSharedFileDialogs(dialogs); }
    // Sets the shared dialogs to null and does not bring back an earlier object, so two of these
    // scopes must not overlap.
    ~ScopedFileDialogs() { platform::setSharedFileDialogs(nullptr); }
    // A copy would clear the shared dialogs when destroyed, while the first object was still in
    // use; copying is therefore ruled out.
    ScopedFileDialogs(const ScopedFileDialogs&) = delete;
    ScopedFileDialogs& operator=(const ScopedFileDialogs&) = delete;

    // Initialised before the constructor's body runs, which is what lets the body hand it over.
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
};

// A small file standing in for a font: the choice checks the kind and size of a file, never its bytes.
bool writeFontStandIn(const QString& path, const QByteArray& bytes)
{
    // The file is closed by its destructor on return, so the bytes are written out before a caller
    // uses the path.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Covers cancelling, choosing the same colour, choosing a new one and failing to store it. Recipe,
// memory and store are checked apart because they part ways: a failed write still changes the
// first two, and the same colour is stored although the recipe gains no undo entry.
TEST(RecipeColorWheel, TheChosenColourIsAppliedAndRemembered)
{
    // Has to equal the colour of a fresh recipe: the dialog is expected to open with it, and a
    // cancelled choice to leave it in place.
    constexpr int kStart = 0x1F2937;
    const struct {
        const char* name;
        std::optional<int> chosen;
        bool writeFails;
        int color;
        // What the store must hold afterwards; empty for a cancelled choice and for a failed
        // write.
        std::optional<qint64> remembered;
        bool undoEntry;
        bool preview;
    } cases[] = {
        {"cancelled", std::nullopt, false, kStart, std::nullopt, false, false},
        {"the same colour: remembered, nothing to undo", kStart, false, kStart, kStart, false, true},
        {"a new colour", 0xE7464A, false, 0xE7464A, 0xE7464A, true, true},
        {"a failed write still applies it", 0x3B7CF2, true, 0x3B7CF2, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        WorkspaceFixture fixture;
        fixture.start();
        auto& state = *fixture.state;
        // Gives the wheel a remembered colour that differs from the recipe's, so the request can
        // be checked for passing the two in the right order. This sets the value in memory alone,
        // as the cancelled row still expects an empty store.
        state.fonts().setLastColorWheelRgb(0xFFFFFF);
        if (c.writeFails)
            fixture.store->faults().failWritesTo(QString(data::kLastColorWheelRgbKey));
        fixture.dialogs->colorAnswers.push_back(c.chosen);
        const int undoBefore = undoCount(fixture);
        const int counterBefore = state.previewScheduler().changeCount();

        runTask(state.chooseColorFromWheel());
        ASSERT_EQ(fixture.dialogs->colorRequests.size(), 1) << c.name;
        EXPECT_EQ(fixture.dialogs->colorRequests.first(), qMakePair(kStart, 0xFFFFFF)) << c.name;
        EXPECT_EQ(state.document().recipe().colorRgb, c.color) << c.name;
        // The controller keeps the chosen colour even when the write fails: in the last row it
        // holds 0x3B7CF2 while the store has nothing.
        EXPECT_EQ(state.fonts().lastColorWheelRgb(), c.chosen ? *c.chosen : 0xFFFFFF) << c.name;
        EXPECT_EQ(storedWheelColor(fixture), c.remembered) << c.name;
        EXPECT_EQ(undoCount(fixture) - undoBefore, c.undoEntry ? 1 : 0) << c.name;
        EXPECT_EQ(state.previewScheduler().changeCount() != counterBefore, c.preview) << c.name;
        // A failed write is not reported to the user, since the colour itself was applied.
        EXPECT_TRUE(fixture.dialogs->messages.isEmpty()) << c.name;
    }
}

TEST(RecipeFontFile, OnlyAUsableLocalFontFileIsTaken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString good = folder.filePath(QStringLiteral("Good Sans.ttf"));
    // The length is given because the bytes contain zeros. Built from the pointer alone, the array
    // would end at the first zero and the file would be empty.
    ASSERT_TRUE(writeFontStandIn(good, QByteArray("\x00\x01\x00\x00", 4)));
    // A folder with a font's name, and a file larger than any font is allowed to be (sparse: no disk used).
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Folder.ttf")));
    const QString huge = folder.filePath(QStringLiteral("Huge.otf"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 257 * 1024 * 1024 is 269,484,032 bytes, which the test expects to be refused for its
        // size. The surrounding block closes the file before the cases use it.
        ASSERT_TRUE(file.resize(qint64(257) * 1024 * 1024));
    }
    const QString failure = QStringLiteral("글꼴 파일을 열지 못했습니다: ");

    const struct {
        const char* name;
        std::optional<QString> picked; // none: cancelled
        bool taken;
        // The message names the file without its folder. Empty means nothing is shown, as for a
        // cancelled choice and, without any word to the user, for a path that is not local.
        QString message;
    } cases[] = {
        {"cancelled", std::nullopt, false, {}},
        {"not a local file", QStringLiteral("smb://server/share/Good Sans.ttf"), false, {}},
        {"a folder", folder.filePath(QStringLiteral("Folder.ttf")), false, failure + QStringLiteral("Folder.ttf")},
        {"too large", huge, false, failure + QStringLiteral("Huge.otf")},
        {"a missing file", folder.filePath(QStringLiteral("Gone.ttf")), false, failure + QStringLiteral("Gone.ttf")},
        {"a font file", good, true, {}},
        {"a font file as a file: URL", QUrl::fromLocalFile(good).toString(), true, {}},
    };
    for (const auto& c : cases) {
        // Created before the fixture and so destroyed after it: the scripted dialogs stay
        // installed for as long as the state exists.
        ScopedFileDialogs files;
        WorkspaceFixture fixture;
        fixture.start();
        auto& state = *fixture.state;
        // Picking a file leaves the notice of an earlier font alone.
        const QString notice = QStringLiteral("선택 글꼴에 없는 문자는 a.ttf 파일로 표시합니다.");
        state.fonts().setFallbackNotice(notice);
        const int choicesBefore = int(state.fonts().choices().size());
        const int undoBefore = undoCount(fixture);
        const int counterBefore = state.previewScheduler().changeCount();
        if (c.picked)
            files.dialogs->answer({*c.picked});
        else
            files.dialogs->cancel();

        runTask(state.chooseFontFile());
        ASSERT_EQ(files.dialogs->requests().size(), 1) << c.name;
        // The extension filter does not decide alone: Folder.ttf and Huge.otf both match it and
        // are still refused.
        EXPECT_EQ(files.dialogs->requests().first().extensions,
                  (QStringList{QStringLiteral("ttf"), QStringLiteral("otf"), QStringLiteral("ttc")}));
        EXPECT_EQ(fixture.dialogs->messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
        EXPECT_EQ(state.fonts().fallbackNotice(), notice) << c.name;
        if (c.taken) {
            // The row with the file: URL expects the same plain path, so a URL is turned into a
            // local path before it is stored.
            EXPECT_EQ(state.document().recipe().fontPath, good) << c.name;
            // The family is the file's name with its extension, because the file is not read for a
            // name of its own.
            EXPECT_EQ(state.document().recipe().fontFamily, QStringLiteral("Good Sans.ttf")) << c.name;
            ASSERT_EQ(int(state.fonts().choices().size()), choicesBefore + 1) << c.name;
            EXPECT_EQ(state.fonts().choices().last().path, good) << c.name;
            EXPECT_EQ(state.fonts().choices().last().name, QStringLiteral("Good Sans.ttf")) << c.name;
            EXPECT_EQ(undoCount(fixture) - undoBefore, 1) << c.name;
            EXPECT_NE(state.previewScheduler().changeCount(), counterBefore) << c.name;
        } else {
            EXPECT_FALSE(state.document().recipe().fontPath) << c.name;
            EXPECT_EQ(state.document().recipe().fontFamily, QString::fromUtf16(data::kSystemDefaultFontFamily)) << c.name;
            EXPECT_EQ(int(state.fonts().choices().size()), choicesBefore) << c.name;
            EXPECT_EQ(undoCount(fixture), undoBefore) << c.name;
            EXPECT_EQ(state.previewScheduler().changeCount(), counterBefore) << c.name;
        }
    }
}

TEST(RecipeFontFile, APickedFileIsListedOnceAndTheScreenMayCloseMeanwhile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString font = folder.filePath(QStringLiteral("Once.otf"));
    ASSERT_TRUE(writeFontStandIn(font, QByteArrayLiteral("OTTO")));
    // Declared before the fixture because the lambda connected below refers to it, and the state
    // that sends the signal must be gone first.
    int changes = 0;
    ScopedFileDialogs files;
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;

    // Picked twice, through the menu's file entry: one entry, chosen; the system font puts it aside.
    for (int pick = 0; pick < 2; ++pick) {
        files.dialogs->answer({font});
        state.onFontChoiceSelected(QString::fromLatin1(workspace::kFontFileChoice));
        // Choosing the file entry starts a task and returns at once, so the test waits for the
        // path to arrive.
        ASSERT_TRUE(test::settle([&] { return state.document().recipe().fontPath == font; }));
        // Going back to the system font clears the path. Without this the wait in the second round
        // would be satisfied by the first pick, before the second had done anything.
        state.onFontChoiceSelected(QString::fromLatin1(workspace::kSystemFontChoice));
        EXPECT_FALSE(state.document().recipe().fontPath);
    }
    EXPECT_EQ(std::count_if(state.fonts().choices().cbegin(), state.fonts().choices().cend(),
                            [&](const engine::SystemFontEntry& entry) { return entry.path == font; }),
              1);
    // A listed font is chosen by its path, with no dialog, and the family comes from the list
    // entry.
    state.onFontChoiceSelected(font);
    EXPECT_EQ(state.document().recipe().fontPath, font);
    EXPECT_EQ(state.document().recipe().fontFamily, QStringLiteral("Once.otf"));

    // The screen closes while the chooser is open: nothing changes afterwards.
    state.onFontChoiceSelected(QString::fromLatin1(workspace::kSystemFontChoice));
    files.dialogs->answer({font});
    // Disposes the state once the chooser is open and before its answer is handled, which is the
    // moment a late result could still write to a closed screen.
    files.dialogs->onShown = [&](const platform::FileDialogRequest&) { state.dispose(); };
    // Connected after the setup, so the count covers just the call below. It must stay at zero
    // even though the state is disposed during that call.
    QObject::connect(&state, &workspace::WorkspaceScreenState::changed, [&changes] { ++changes; });
    runTask(state.chooseFontFile());
    EXPECT_FALSE(state.document().recipe().fontPath);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(fixture.dialogs->messages.isEmpty());
}

TEST(RecipeFontMenu, TheSystemEntryReadsAsLoadingUntilTheScanHasEnded)
{
    // Not started yet on purpose: until the scan has ended, the first entry has to say that fonts
    // are loading, while choosing a file is already possible.
    WorkspaceFixture fixture;
    auto& state = *fixture.state;
    const auto labels = [&] {
        QStringList shown;
        for (const workspace::FontChoiceEntry& entry : state.fontChoiceEntries())
            shown << entry.label;
        return shown;
    };
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("설치된 글꼴 불러오는 중…"), QStringLiteral("다른 글꼴 파일 직접 선택…")}));
    fixture.start();
    ASSERT_FALSE(state.fonts().isScanPending());
    state.fonts().takeScanned({{QStringLiteral("Alpha"), QStringLiteral("/fonts/Alpha.ttf")}});
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("시스템 기본 글꼴"), QStringLiteral("Alpha"),
                                     QStringLiteral("다른 글꼴 파일 직접 선택…")}));
    // The values are what onFontChoiceSelected() takes: fixed keys for the first and last entries,
    // and the file's path for a font.
    const QList<workspace::FontChoiceEntry> entries = state.fontChoiceEntries();
    EXPECT_EQ(entries.first().value, QString::fromLatin1(workspace::kSystemFontChoice));
    EXPECT_EQ(entries[1].value, QStringLiteral("/fonts/Alpha.ttf"));
    EXPECT_EQ(entries.last().value, QString::fromLatin1(workspace::kFontFileChoice));
}

TEST(FontList, FilesAddedWhileTheScanRunsStayAfterTheScannedFontsOnce)
{
    workspace::FontController fonts;
    QSignalSpy listChanges(&fonts, &workspace::FontController::choicesChanged);
    const engine::SystemFontEntry alpha{QStringLiteral("Alpha"), QStringLiteral("/fonts/Alpha.ttf")};
    const engine::SystemFontEntry picked{QStringLiteral("Picked.otf"), QStringLiteral("/home/me/Picked.otf")};
    const engine::SystemFontEntry beta{QStringLiteral("Beta"), QStringLiteral("/fonts/Beta.ttf")};

    // Marks the scan as running and returns a promise that stays unsettled; fonts added from here
    // on are those that arrive before the scan's result.
    const SharedPromise<void> scan = fonts.beginScan();
    EXPECT_FALSE(scan.isSettled());
    EXPECT_TRUE(fonts.isScanPending());
    // A picked file, and a recipe's file the scan will find as well; a second pick of a listed file is no change.
    fonts.addChoice(picked);
    fonts.addChoice(alpha);
    fonts.addChoice(picked);
    // Three calls but two signals, since the second pick of the same file leaves the list as it
    // was.
    EXPECT_EQ(listChanges.size(), 2);

    // The scanned fonts come first in their own order, followed by added files the scan did not
    // find. The list goes from picked, alpha to alpha, beta, picked, with alpha kept once although
    // it came from both sides.
    fonts.takeScanned({alpha, beta});
    EXPECT_FALSE(fonts.isScanPending());
    ASSERT_EQ(fonts.choices().size(), 3);
    EXPECT_EQ(fonts.choices()[0].path, alpha.path);
    EXPECT_EQ(fonts.choices()[1].path, beta.path);
    EXPECT_EQ(fonts.choices()[2].path, picked.path);
    EXPECT_EQ(fonts.fallbackSources().fontChoices.size(), 3);
}

TEST(FontList, TheNoticeSaysSoOnlyWhenItChanges)
{
    workspace::FontController fonts;
    QSignalSpy noticeChanges(&fonts, &workspace::FontController::fallbackNoticeChanged);
    // The steps run in order on one controller, so each starts from the notice the previous one
    // left.
    const struct {
        engine::FontNoticeUpdate update;
        std::optional<QString> notice;
        // The total number of signals so far, not the number for this step. Clearing an empty
        // notice, keeping one and setting the same text again add nothing, which gives 0, 1, 1, 1,
        // 2, 3.
        int changes;
    } steps[] = {
        {engine::FontNoticeUpdate::clear(), std::nullopt, 0},
        {engine::FontNoticeUpdate::set(QStringLiteral("a")), QStringLiteral("a"), 1},
        {engine::FontNoticeUpdate::keep(), QStringLiteral("a"), 1},
        {engine::FontNoticeUpdate::set(QStringLiteral("a")), QStringLiteral("a"), 1},
        {engine::FontNoticeUpdate::set(QStringLiteral("b")), QStringLiteral("b"), 2},
        {engine::FontNoticeUpdate::clear(), std::nullopt, 3},
    };
    for (const auto& step : steps) {
        fonts.applyNoticeUpdate(step.update);
        EXPECT_EQ(fonts.fallbackNotice(), step.notice);
        EXPECT_EQ(noticeChanges.size(), step.changes);
    }
}
