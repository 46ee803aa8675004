// The start sequence: what the restore makes of the stored workspace, the fonts meeting point, a failed
// restore leaving the workspace read-only, and a state that goes away while its start is still running.
#include "workspace_fixture.h"

#include "common/json.h"
#include "data/contact_library.h"
#include "data/workspace_preference_keys.h"
#include "localization/locale_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using platform::PreferenceValue;

namespace {

// Gives the stored text of a library with Anna (a) and Ben (b), in that order. The task ids are
// passed on as given, so a case can include repeats and ids that belong to no contact.
QString storedLibrary(const QStringList& taskIds)
{
    const data::ContactLibrary library({contactOf(QStringLiteral("a"), QStringLiteral("Anna")),
                                        contactOf(QStringLiteral("b"), QStringLiteral("Ben"))},
                                       {});
    return data::libraryStorageText(library, taskIds);
}

QString storedRecipes(const data::SavedPresets& presets)
{
    return dumpJson(data::savedPresetsToJson(presets));
}

// The id fills the first two fields. The settings are the defaults except for the font size, by
// which a test can tell which recipe was applied.
data::WatermarkPreset recipeOf(const QString& id, double fontSize)
{
    data::WatermarkSettings settings = data::defaultWatermarkSettings();
    settings.fontSize = fontSize;
    return {id, id, settings};
}

} // namespace

TEST(WorkspaceStart, RestoresTheStoredWorkspace)
{
    // Both values differ from the screen's initial ones (size 40, rasterising on), so an expected
    // 22 with rasterising off can be traced to the last-used settings.
    data::WatermarkSettings lastUsed = data::defaultWatermarkSettings();
    lastUsed.fontSize = 22;
    lastUsed.rasterizePages = false;

    // One stored workspace and what the state must show after the restore. An empty `active` means
    // that no recipe is selected, whatever id was stored.
    struct Case {
        const char* name;
        QMap<QString, PreferenceValue> stored;
        QStringList task;
        std::optional<QString> active;
        double fontSize;
        bool rasterize;
        int wheel;
    };
    // In the first case the stored task is b, x, a, b. The first b stays, x is no contact, a stays
    // and the second b is a repeat, which leaves b, a. For the colour wheel, 0x1000000 is one
    // above 0xFFFFFF, the largest value that fits in 24 bits. In the active recipe's case the size
    // tells the sources apart, 60 against 22, since rasterising is off in both.
    const Case cases[] = {
        {"task repeats and unknown ids are dropped, first place kept",
         {{data::kContactLibraryKey, storedLibrary({"b", "x", "a", "b"})}},
         {"b", "a"},
         std::nullopt,
         40,
         true,
         0x1F2937},
        {"no recipes: the screen keeps its initial settings, rasterising on",
         {{data::kContactLibraryKey, storedLibrary({})}},
         {},
         std::nullopt,
         40,
         true,
         0x1F2937},
        {"an active id that matches no recipe applies the last-used settings",
         {{data::kContactLibraryKey, storedLibrary({})},
          {data::kPresetsKey, storedRecipes({lastUsed, {recipeOf("r1", 60)}})},
          {data::kActivePresetIdKey, QStringLiteral("gone")}},
         {},
         std::nullopt,
         22,
         false,
         0x1F2937},
        {"the active recipe wins over the last-used settings",
         {{data::kContactLibraryKey, storedLibrary({})},
          {data::kPresetsKey, storedRecipes({lastUsed, {recipeOf("r1", 60)}})},
          {data::kActivePresetIdKey, QStringLiteral("r1")}},
         {},
         QStringLiteral("r1"),
         60,
         false,
         0x1F2937},
        {"a colour-wheel value in range is taken",
         {{data::kContactLibraryKey, storedLibrary({})}, {data::kLastColorWheelRgbKey, qint64(0x123456)}},
         {},
         std::nullopt,
         40,
         true,
         0x123456},
        {"a colour-wheel value out of range is ignored",
         {{data::kContactLibraryKey, storedLibrary({})}, {data::kLastColorWheelRgbKey, qint64(0x1000000)}},
         {},
         std::nullopt,
         40,
         true,
         0x1F2937},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own store and state, so nothing saved during one start can leak into
        // the next.
        WorkspaceFixture fixture(std::make_shared<platform::InMemoryPreferencesStore>(c.stored));
        fixture.start();
        const auto& state = *fixture.state;
        EXPECT_TRUE(state.workspaceRestore().isLibraryRestored());
        EXPECT_TRUE(state.recipeController().areRecipesRestored());
        EXPECT_FALSE(state.document().isReadOnly());
        EXPECT_EQ(state.document().taskContactIds(), c.task);
        EXPECT_EQ(state.document().recipeBook().activeRecipeId(), c.active);
        EXPECT_EQ(state.document().recipe().fontSize, c.fontSize);
        EXPECT_EQ(state.document().recipe().rasterizePages, c.rasterize);
        EXPECT_EQ(state.fonts().lastColorWheelRgb(), c.wheel);
        EXPECT_EQ(state.task().shownContactId(), QStringLiteral("a")); // the library's first entry
        // The editor shows Anna in every case, also where the stored task is empty: the shown
        // contact comes from the library and not from the task.
        EXPECT_EQ(state.task().editorText().text(), QStringLiteral("Anna"));
        EXPECT_TRUE(fixture.dialogs->messages.isEmpty());
        // The restore sets the point that later changes are compared with, but it is no step of
        // its own. A user must not be able to undo the loading of the workspace.
        ASSERT_TRUE(state.historyController().baseline());
        EXPECT_TRUE(state.historyController().history().undoEntries().isEmpty());
    }
}

TEST(WorkspaceStart, InitialSettingsAreTheDefaultsWithRasterisingOn)
{
    // The state is looked at without a start, so these are the settings in force before anything
    // stored has been read.
    WorkspaceFixture fixture;
    data::WatermarkSettings expected = data::defaultWatermarkSettings();
    // Rasterising is set by hand because the initial settings are the plain defaults with this one
    // value switched on.
    expected.rasterizePages = true;
    EXPECT_TRUE(data::watermarkSettingsEquals(fixture.state->document().recipe(), expected));
}

TEST(WorkspaceStart, UnreadableRecipesLeaveTheLibraryAndRefuseRecipeSaves)
{
    // The two keys are damaged independently: the library is readable and the recipes are not. The
    // restore must keep the first and report the second, not give up on both.
    WorkspaceFixture fixture(std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, PreferenceValue>{
        {data::kContactLibraryKey, storedLibrary({"a"})}, {data::kPresetsKey, QStringLiteral("{not json")}}));
    fixture.start();
    auto& state = *fixture.state;
    EXPECT_TRUE(state.workspaceRestore().isLibraryRestored());
    EXPECT_FALSE(state.recipeController().isStoreReadable());
    EXPECT_TRUE(state.document().recipeBook().recipes().isEmpty());
    // The notice is optional, and the assertion stops the test before the next line dereferences
    // an empty one.
    ASSERT_TRUE(state.recipeController().loadNotice());
    EXPECT_TRUE(state.recipeController().loadNotice()->startsWith(QStringLiteral("저장된 레시피를 불러오지 못했습니다: ")));
    EXPECT_EQ(state.document().taskContactIds(), QStringList{QStringLiteral("a")});

    // The damaged recipes are never overwritten.
    const bool saved = runTask(state.recipeController().persistRecipes([](const data::SavedPresets& stored) { return stored; }));
    // The edit handed to persistRecipes() returns its input unchanged, so the refusal comes from
    // the unreadable store and not from what would have been written.
    EXPECT_FALSE(saved);
    EXPECT_EQ(fixture.dialogs->messages.last(),
              QStringLiteral("기존 레시피 저장 데이터가 손상되어 새 값으로 덮어쓰지 않았습니다."));
    // The stored text is compared as it stands, since the damaged data may be the user's only
    // copy.
    EXPECT_EQ(std::get<QString>(*fixture.store->value(data::kPresetsKey)), QStringLiteral("{not json"));
}

TEST(WorkspaceStart, AFailedRestoreLeavesTheWorkspaceReadOnly)
{
    // This text is valid JSON but an array of numbers, not a library. The restore therefore fails
    // on the shape of the data, a different path from text that does not parse.
    WorkspaceFixture fixture(std::make_shared<platform::InMemoryPreferencesStore>(
        QMap<QString, PreferenceValue>{{data::kContactLibraryKey, QStringLiteral("[1, 2]")}}));
    fixture.start();
    auto& state = *fixture.state;
    EXPECT_FALSE(state.workspaceRestore().isLibraryRestored());
    EXPECT_FALSE(state.recipeController().areRecipesRestored());
    EXPECT_TRUE(state.document().isReadOnly());
    // The message may appear after start() has returned, so the test lets the event loop run until
    // it is there.
    ASSERT_TRUE(settle([&] { return !fixture.dialogs->messages.isEmpty(); }));
    EXPECT_TRUE(fixture.dialogs->messages.first().startsWith(QStringLiteral("워터마크를 불러오지 못했습니다: ")));

    // An edit that would have to be saved is refused before it changes anything, with our message.
    fixture.dialogs->messages.clear();
    // ensureWritable() answers at once and shows its message on the side. Callers rely on the
    // returned false to stop before they change the document.
    EXPECT_FALSE(state.ensureWritable());
    ASSERT_TRUE(settle([&] { return !fixture.dialogs->messages.isEmpty(); }));
    EXPECT_EQ(fixture.dialogs->messages.first(),
              QStringLiteral("저장된 작업 공간을 불러오지 못해 이번 실행에서는 변경 내용을 저장할 수 없습니다."));
    // The recipe save is refused as well, even though the stored recipes are not what was damaged:
    // a failed library restore makes the whole workspace read-only.
    EXPECT_FALSE(runTask(state.recipeController().updateActiveRecipe()));
    // After the failed restore and the refused edits the store still holds exactly the text it
    // began with.
    EXPECT_EQ(fixture.store->value(data::kContactLibraryKey), std::optional<PreferenceValue>(QStringLiteral("[1, 2]")));
}

TEST(WorkspaceStart, AFailedRestoreSaysWhatWasWrongWithoutTheParsersWords)
{
    // The three texts fail in different ways: one does not parse, one parses to the wrong shape,
    // and one opens 300 nested arrays. All must lead to the same sentence, so that no parser
    // wording reaches the user.
    const QString notJson = QStringLiteral("{not json");
    const QString wrongShape = QStringLiteral("[1, 2]");
    // This constructor repeats a character: 300 opening brackets and no closing one.
    const QString tooDeep = QString(300, QLatin1Char('['));
    for (const QString& stored : {notJson, wrongShape, tooDeep}) {
        SCOPED_TRACE(stored.toStdString());
        WorkspaceFixture fixture(std::make_shared<platform::InMemoryPreferencesStore>(
            QMap<QString, PreferenceValue>{{data::kContactLibraryKey, stored}}));
        fixture.start();
        ASSERT_TRUE(settle([&] { return !fixture.dialogs->messages.isEmpty(); }));
        EXPECT_EQ(fixture.dialogs->messages.first(),
                  QStringLiteral("워터마크를 불러오지 못했습니다: 데이터 형식이 올바르지 않습니다."));
    }
}

TEST(WorkspaceStart, APlainSettingOfTheWrongKindReadsAsNotStoredAndTheWorkspaceStaysWritable)
{
    // Each setting is stored with kinds it cannot use, for instance a number or a boolean where a
    // path belongs. The library next to it is sound, so a failure would come from the odd value
    // alone.
    const struct {
        QLatin1String key;
        PreferenceValue value;
    } cases[] = {
        {shell::kAppLocalePreferenceKey, true},
        {shell::kAppLocalePreferenceKey, qint64(7)},
        {data::kLastPdfDirectoryKey, false},
        {data::kLastPdfDirectoryKey, qint64(7)},
        {data::kLastOutputDirectoryKey, true},
        {data::kLastOutputDirectoryKey, qint64(7)},
        {data::kLastColorWheelRgbKey, QStringLiteral("#123456")},
        {data::kLastColorWheelRgbKey, true},
    };
    for (const auto& c : cases) {
        // The variant's index tells which kind of value is held, so a failure can name the case
        // without printing the value itself.
        SCOPED_TRACE(c.key.data() + std::string(" holding index ") + std::to_string(c.value.index()));
        WorkspaceFixture fixture(std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, PreferenceValue>{
            {data::kContactLibraryKey, storedLibrary({"b", "a"})}, {QString(c.key), c.value}}));
        // Counts requests to the host for a folder. A path of the wrong kind reads as no path, so
        // there is nothing to reopen and the count must stay at 0. If the host were asked all the
        // same, its answer would also show up as the output folder.
        int hostCalls = 0;
        fixture.channels.setHandler(QStringLiteral("com.kestrowline.app/folder_picker"),
                                    [&hostCalls](platform::MethodCall) -> QCoro::Task<platform::MethodReply> {
                                        ++hostCalls;
                                        co_return platform::MethodReply::success(QStringLiteral("/reopened"));
                                    });
        fixture.start();
        auto& state = *fixture.state;

        EXPECT_TRUE(state.workspaceRestore().isLibraryRestored());
        EXPECT_FALSE(state.document().isReadOnly());
        EXPECT_EQ(state.document().library().contacts.size(), 2);
        // The parentheses keep the macro from taking the comma inside the braces as a separator
        // between its arguments.
        EXPECT_EQ(state.document().taskContactIds(), (QStringList{"b", "a"}));
        EXPECT_EQ(state.sourcePdfs().lastPdfDirectory(), std::nullopt);
        EXPECT_EQ(state.document().outputFolder(), std::nullopt);
        EXPECT_EQ(hostCalls, 0);
        // Text such as "#123456" is not converted to a colour. The wheel keeps its initial value,
        // just as if nothing had been stored.
        EXPECT_EQ(state.fonts().lastColorWheelRgb(), workspace::kInitialColorWheelRgb);
        // This is the difference from a damaged library: a bad plain setting costs that setting
        // alone, and the workspace can still be changed and saved.
        EXPECT_TRUE(state.ensureWritable());
        EXPECT_TRUE(fixture.dialogs->messages.isEmpty()) << fixture.dialogs->messages.join('\n').toStdString();
        // The odd value is left as it is until the user sets the setting again.
        EXPECT_EQ(fixture.store->value(QString(c.key)), std::optional(c.value));
    }
}

TEST(WorkspaceStart, TheHostReopensTheStoredOutputFolder)
{
    struct Case {
        const char* name;
        std::optional<QString> hostAnswer; // none: the channel is not implemented
        QString expected;
    };
    const Case cases[] = {
        {"the host's path is used", QStringLiteral("/reopened"), QStringLiteral("/reopened")},
        {"without the host the stored path stays", std::nullopt, QStringLiteral("/stored")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceFixture fixture(std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, PreferenceValue>{
            {data::kContactLibraryKey, storedLibrary({})}, {data::kLastOutputDirectoryKey, QStringLiteral("/stored")}}));
        int calls = 0;
        // With no handler set, the call to the host finds no implementation. The restore must then
        // fall back to the stored path and not drop the folder.
        if (c.hostAnswer) {
            fixture.channels.setHandler(QStringLiteral("com.kestrowline.app/folder_picker"),
                                        [&calls, answer = *c.hostAnswer](platform::MethodCall call) -> QCoro::Task<platform::MethodReply> {
                                            ++calls;
                                            // The folder picker's channel serves more than one
                                            // purpose, so the handler checks that the start asks
                                            // for a reopening and not for a new choice by the
                                            // user.
                                            EXPECT_EQ(call.method, QStringLiteral("restoreOutputDirectory"));
                                            co_return platform::MethodReply::success(answer);
                                        });
        }
        fixture.start();
        EXPECT_EQ(fixture.state->document().outputFolder(), c.expected);
        // The host is asked once per start when it can answer; a second request would show here as
        // 2.
        EXPECT_EQ(calls, c.hostAnswer ? 1 : 0);
    }
}

TEST(WorkspaceStart, MissingRecipeFontsAreReconciledOnceBothScanAndRestoreHaveEnded)
{
    // The same missing font is put into the last-used settings and into recipe r. The notice
    // further down speaks of 2 fonts although there is one family, so its number does not count
    // distinct families.
    data::WatermarkSettings gone = data::defaultWatermarkSettings();
    gone.fontFamily = QStringLiteral("Nowhere Sans");
    gone.fontPath = QStringLiteral("/no/such/font.ttf");
    WorkspaceFixture fixture(std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, PreferenceValue>{
        {data::kContactLibraryKey, storedLibrary({})},
        {data::kPresetsKey, storedRecipes({gone, {{QStringLiteral("r"), QStringLiteral("r"), gone}}})},
        {data::kActivePresetIdKey, QStringLiteral("r")}}));
    auto& state = *fixture.state;

    // Whichever finishes second does the work; before that the guard holds.
    state.start();
    // The scan and the restore run independently and may end in either order. Both conditions are
    // awaited, because the fonts can be judged only when the list of installed fonts and the
    // stored recipes are both known.
    ASSERT_TRUE(settle([&] { return state.recipeController().areRecipesRestored() && !state.fonts().isScanPending(); }));
    EXPECT_EQ(state.document().recipe().fontFamily, QString::fromUtf16(data::kSystemDefaultFontFamily));
    // The path has to go together with the family, or the recipe would name the system font while
    // still pointing at the missing file. Both the settings on screen and the copy in the recipe
    // book are checked.
    EXPECT_FALSE(state.document().recipe().fontPath);
    EXPECT_FALSE(state.document().recipeBook().recipes().first().settings.fontPath);
    EXPECT_EQ(state.recipeController().loadNotice(),
              QStringLiteral("이 기기에서 찾지 못한 글꼴 2개를 시스템 기본 글꼴로 바꾸었습니다."));
    // The resolved recipes are not written back.
    EXPECT_TRUE(std::get<QString>(*fixture.store->value(data::kPresetsKey)).contains(QStringLiteral("Nowhere Sans")));

    // A new scan holds the work back again until it hands its list over: nothing is resolved or announced.
    state.fonts().beginScan();
    // The spy is attached after beginScan(), so a signal sent by the new scan itself would not be
    // counted.
    const QSignalSpy changes(&state, &workspace::WorkspaceScreenState::changed);
    state.reconcileRecipeFonts();
    EXPECT_EQ(changes.count(), 0);
}

TEST(WorkspaceStart, AStateThatGoesAwayDuringItsStartTouchesNothingAfterwards)
{
    // A first run: the seeding of the sample library waits on the event loop.
    auto store = std::make_shared<platform::InMemoryPreferencesStore>();
    // With yielding writes the restore is suspended when start() returns, which gives the test a
    // moment at which to destroy the state.
    store->setWritesYield(true);
    WorkspaceFixture fixture(store);
    fixture.state->start();
    // The promise is copied out beforehand, because the state that provides it is gone by the time
    // it is awaited.
    const SharedPromise<void> restored = fixture.state->workspaceRestore().ended();
    // Confirms that the start really is unfinished. Otherwise the test would pass without covering
    // a state destroyed halfway.
    EXPECT_FALSE(restored.isSettled());
    int changes = 0;
    QObject::connect(fixture.state.get(), &workspace::WorkspaceScreenState::changed, [&changes] { ++changes; });
    // From here on the suspended coroutine must not touch the state when it resumes. The store,
    // dialogs and window belong to the fixture and outlive it, so traces left in them can be
    // checked.
    fixture.state.reset();
    // Turns the event loop so that the held write can finish and whatever waited for it can
    // resume.
    QTest::qWait(0);
    // The promise must settle even though its state is gone; a waiter would otherwise hang
    // forever.
    runTask([](SharedPromise<void> done) -> QCoro::Task<void> { co_await done; }(restored));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(fixture.dialogs->messages.isEmpty());
    // The state must also leave the window as it found it: a listener left behind would be a
    // dangling pointer, and a close button still intercepted would have nobody to answer it.
    EXPECT_TRUE(fixture.window.listeners.empty());
    EXPECT_FALSE(fixture.window.preventClose);
}

TEST(WorkspaceStart, TheWindowCloseButtonIsInterceptedWhileTheScreenLives)
{
    WorkspaceFixture fixture;
    fixture.start();
    EXPECT_TRUE(fixture.window.preventClose);
    // One listener, not merely some: registering twice would report each close twice.
    ASSERT_EQ(fixture.window.listeners.size(), 1u);
    // dispose() undoes the registration while the state object still exists, so the window is
    // released without waiting for the destructor.
    fixture.state->dispose();
    EXPECT_FALSE(fixture.window.preventClose);
    EXPECT_TRUE(fixture.window.listeners.empty());
}
