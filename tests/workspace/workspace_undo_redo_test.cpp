// Undo and redo of the whole workspace: which keys start a step, what blocks one, what a step stores and
// puts back, and what a failed step leaves.
#include "workspace_fixture.h"

#include "data/library_drag_payload.h"
#include "data/workspace_preference_keys.h"
#include "workspace/control/close_flow_controller.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/control/undo_redo_keys.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::UndoRedoKeyAction;
using workspace::UndoRedoKeyContext;

namespace {

// Builds the key-down event that the tests start from. Ctrl is held and Shift is not unless a
// caller says otherwise, so press(Qt::Key_Z) is a plain undo. Fields not set here keep the
// defaults of UndoRedoKeyContext, and a test that needs another value changes it on the returned
// copy.
UndoRedoKeyContext press(int key, bool control = true, bool shift = false)
{
    UndoRedoKeyContext context;
    context.key = key;
    context.control = control;
    context.shift = shift;
    return context;
}

// A started state with one library entry added as one undoable step.
WorkspaceFixture withOneStep(std::shared_ptr<platform::InMemoryPreferencesStore> store = test::emptyWorkspaceStore())
{
    WorkspaceFixture fixture(std::move(store));
    fixture.start();
    auto& state = *fixture.state;
    // Puts contact "a" into the library and the task in one call, so undoing the step has to empty
    // both. The step itself is recorded by the next call, not by this one.
    state.task().replaceLibraryAndTask(data::ContactLibrary({contactOf(QStringLiteral("a"), QStringLiteral("Anna"))}, {}), {QStringLiteral("a")});
    state.recordAndSaveLibrary();
    // Waits until the save has finished, so a test starts with the step already stored. Otherwise
    // a check on the store or an injected write failure could meet this save instead of the one
    // under test.
    runTask(state.historyController().whenLibrarySaved());
    return fixture;
}

} // namespace

TEST(UndoRedoKeys, DecideFromTheEventAndTheFocus)
{
    struct Case {
        const char* name;
        UndoRedoKeyContext event;
        bool quickInputJustCommitted;
        UndoRedoKeyAction expected;
    };
    // Each variant below starts from the accepted Ctrl+Z and changes as little as possible, so a
    // failing row points at one condition.
    UndoRedoKeyContext repeat = press(Qt::Key_Z);
    repeat.isAutoRepeat = true;
    UndoRedoKeyContext release = press(Qt::Key_Z);
    release.isKeyDown = false;
    UndoRedoKeyContext dialogOpen = press(Qt::Key_Z);
    dialogOpen.routeIsCurrent = false;
    UndoRedoKeyContext inField = press(Qt::Key_Z);
    inField.focusInEditableText = true;
    // Copied from inField, so both focus flags are set: the quick input also counts as editable
    // text. That is why quickInputJustCommitted alone decides between ignore and undo for this
    // event, while inField is ignored even with the flag set.
    UndoRedoKeyContext inQuickInput = inField;
    inQuickInput.focusInQuickInput = true;
    const Case cases[] = {
        {"Ctrl+Z undoes", press(Qt::Key_Z), false, UndoRedoKeyAction::undo},
        {"Ctrl+Shift+Z redoes", press(Qt::Key_Z, true, true), false, UndoRedoKeyAction::redo},
        {"Ctrl+Y redoes", press(Qt::Key_Y), false, UndoRedoKeyAction::redo},
        {"Ctrl+Shift+Y redoes", press(Qt::Key_Y, true, true), false, UndoRedoKeyAction::redo},
        {"Z alone does nothing", press(Qt::Key_Z, false), false, UndoRedoKeyAction::ignore},
        {"Y alone does nothing", press(Qt::Key_Y, false), false, UndoRedoKeyAction::ignore},
        {"another key with Ctrl does nothing", press(Qt::Key_X), false, UndoRedoKeyAction::ignore},
        {"a held key does not repeat the step", repeat, false, UndoRedoKeyAction::ignore},
        {"a key release does nothing", release, false, UndoRedoKeyAction::ignore},
        {"nothing acts while a dialog is open", dialogOpen, false, UndoRedoKeyAction::ignore},
        {"a text field keeps its own undo", inField, false, UndoRedoKeyAction::ignore},
        {"a filled quick input keeps its own undo", inQuickInput, false, UndoRedoKeyAction::ignore},
        {"the emptied quick input right after an add undoes the add", inQuickInput, true, UndoRedoKeyAction::undo},
        {"another field is not the quick input", inField, true, UndoRedoKeyAction::ignore},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workspace::decideUndoRedoKey(c.event, c.quickInputJustCommitted), c.expected) << c.name;
}

TEST(UndoRedo, UndoAndRedoStoreAndPutBackTheWorkspace)
{
    WorkspaceFixture fixture = withOneStep();
    auto& state = *fixture.state;
    ASSERT_EQ(state.historyController().history().undoEntries().size(), 1);

    // The argument picks the direction: false undoes, true redoes. The undo moves the only entry
    // across, so the lists go from 1 and 0 to 0 and 1, and the redo below moves it back.
    runTask(state.historyController().applyUndoRedo(false));
    EXPECT_TRUE(state.document().library().contacts.isEmpty());
    EXPECT_TRUE(state.document().taskContactIds().isEmpty());
    EXPECT_TRUE(state.historyController().history().undoEntries().isEmpty());
    EXPECT_EQ(state.historyController().history().redoEntries().size(), 1);
    EXPECT_FALSE(state.historyController().isApplyingUndoRedo());
    // Decodes what was written under the library key, because an undo must also reach the store.
    // Checking the document alone would miss a step that is lost at the next start.
    EXPECT_TRUE(data::decodeLibraryStorageText(std::get<QString>(*fixture.store->value(data::kContactLibraryKey)))
                    .library.contacts.isEmpty());

    runTask(state.historyController().applyUndoRedo(true));
    ASSERT_EQ(state.document().library().contacts.size(), 1);
    EXPECT_EQ(state.document().taskContactIds(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(state.historyController().history().undoEntries().size(), 1);
    EXPECT_TRUE(fixture.dialogs->messages.isEmpty());
}

TEST(UndoRedo, BusyStatesAndOpenEditsBlockTheStep)
{
    // One way of blocking a step. The block function runs on the started state; the two flags
    // cover what it cannot do itself, namely holding a recipe save for the rest of the case and
    // choosing the store before the fixture exists.
    struct Case {
        const char* name;
        std::function<void(TestWorkspaceState&)> block;
        bool savesRecipes = false;
        bool unreadableRecipes = false;
    };
    const Case cases[] = {
        {"an export runs", [](TestWorkspaceState& s) { s.sourcePdfs().listChecked({QStringLiteral("/pdfs/a.pdf")}); }},
        {"a recipe save runs", [](TestWorkspaceState&) {}, true},
        {"a slider is dragged", [](TestWorkspaceState& s) { s.historyController().beginSliderDrag(); }},
        {"the app quits", [](TestWorkspaceState& s) { runTask(s.closeFlow().quit()); }},
        {"the stored recipes were unreadable", [](TestWorkspaceState&) {}, false, true},
        {"a task row edit stays open",
         [](TestWorkspaceState& s) {
             // Opens the row editor on the one task row that withOneStep made, so first() has an
             // element to return.
             s.task().startTaskInlineEdit(s.task().taskWatermarks().first());
             s.task().rowEditor().setText(QString()); // refused: the editor stays open
         }},
        {"a library panel edit stays open",
         [](TestWorkspaceState& s) {
             // The overlay is opened before its panel is mounted, and the edit is then started on
             // the mounted panel.
             s.libraryOverlay().setOpen(true);
             workspace::WatermarkLibraryPanelServices services;
             // Stands in for font measuring with 7 units per character, so "Anna" is 28 wide
             // whatever fonts the machine has.
             services.measureLine = [](const QString& line) { return 7.0 * double(line.size()); };
             workspace::WatermarkLibraryPanelState& panel = s.libraryOverlay().mountPanel(std::move(services));
             panel.startContactTextEdit(s.document().library().contacts.first(), QString(data::kAllContactsColumn));
             panel.textEditController.setText(QStringLiteral(" \n ")); // refused: the editor stays open
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a block left on by one row, such as a started quit or a
        // drag, cannot stop the next row for the wrong reason.
        WorkspaceFixture fixture =
            withOneStep(c.unreadableRecipes ? test::workspaceStoreWithUnreadableRecipes() : test::emptyWorkspaceStore());
        auto& state = *fixture.state;
        // Checks the precondition of the case itself: without it, the unreadable recipes row could
        // pass or fail for reasons that have nothing to do with the store.
        ASSERT_EQ(state.recipeController().isStoreReadable(), !c.unreadableRecipes);
        c.block(state);
        // Only the export row lists a source PDF, so a non-empty source list marks that row. The
        // optional keeps the held export alive until the end of the loop body, past the undo
        // attempt, and is destroyed before the fixture it was built from.
        std::optional<HeldExport> exporting;
        if (!state.document().sources().isEmpty())
            exporting.emplace(fixture);
        std::optional<HeldRecipeSave> recipeSave;
        if (c.savesRecipes)
            recipeSave.emplace(fixture);
        // Counted after the block has run, so the comparison below shows only what applyUndoRedo
        // did and not what the block itself may have recorded.
        const qsizetype steps = state.historyController().history().undoEntries().size();
        runTask(state.historyController().applyUndoRedo(false));
        // A blocked step is dropped as a whole: the contact is still there, the undo list is as
        // long as before, and nothing has become redoable.
        EXPECT_EQ(state.document().library().contacts.size(), 1);
        EXPECT_EQ(state.historyController().history().undoEntries().size(), steps);
        EXPECT_TRUE(state.historyController().history().redoEntries().isEmpty());
    }
}

TEST(UndoRedo, APendingTaskEditIsCommittedFirst)
{
    WorkspaceFixture fixture = withOneStep();
    auto& state = *fixture.state;
    // The editor opens with its text left alone, so it can be committed. This is the counterpart
    // of the blocked row edit above, where the emptied text is refused and the step does not run.
    state.task().startTaskInlineEdit(state.task().taskWatermarks().first());
    // Created after the edit has started, so it counts only the unfocus requests made while the
    // step commits the editor.
    QSignalSpy focusReleases(&state.task().rowEditorFocus(), &workspace::FocusNodeModel::unfocusRequested);
    runTask(state.historyController().applyUndoRedo(false));
    EXPECT_FALSE(state.task().editingContactId());
    EXPECT_EQ(focusReleases.size(), 0) << "the focus stays where the user put it";
    EXPECT_TRUE(state.document().library().contacts.isEmpty());
}

TEST(UndoRedo, AFailedStoreLeavesTheWorkspaceAndBothListsAsTheyWere)
{
    WorkspaceFixture fixture = withOneStep();
    auto& state = *fixture.state;
    // Set after withOneStep, whose own save has to succeed for there to be a step at all. From
    // here on, writes to the library key fail.
    fixture.store->faults().failWritesTo(data::kContactLibraryKey);
    runTask(state.historyController().applyUndoRedo(false));
    // The undo would have removed this contact, so one contact left means that the failed write
    // did not change the document. The entry also stays on the undo list, so the same step can be
    // tried again.
    EXPECT_EQ(state.document().library().contacts.size(), 1);
    EXPECT_EQ(state.historyController().history().undoEntries().size(), 1);
    EXPECT_TRUE(state.historyController().history().redoEntries().isEmpty());
    // The flag has to be cleared on the failure path too, or the controller would go on reporting
    // a step that is no longer running.
    EXPECT_FALSE(state.historyController().isApplyingUndoRedo());
    EXPECT_EQ(fixture.dialogs->messages.size(), 1);
}

TEST(UndoRedo, TypingAPasswordIsNoStepAndUndoBringsBackTheOneOfTheStep)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    state.recipeController().openPasswordField().setText(QStringLiteral("first"));
    EXPECT_TRUE(state.historyController().history().undoEntries().isEmpty());

    // Changes the font size from 40 to 50, and the onWorkspaceChanged call after it turns that
    // into the one step of this test. The password at that moment is "first".
    setUpRecipe(state, [](data::WatermarkSettings& recipe) { recipe.fontSize = 50; });
    state.onWorkspaceChanged();
    // Typed after the step was recorded and adds no entry of its own, so the count below stays at
    // 1.
    state.recipeController().openPasswordField().setText(QStringLiteral("second"));
    ASSERT_EQ(state.historyController().history().undoEntries().size(), 1);

    // Undo restores size 40 with "first", the password from before the step. Redo then restores
    // size 50 with "second", although that was typed after the step was recorded, so what redo
    // brings back is the state as it stood when the undo ran.
    runTask(state.historyController().applyUndoRedo(false));
    EXPECT_EQ(state.document().recipe().fontSize, 40);
    EXPECT_EQ(state.recipeController().openPasswordField().text(), QStringLiteral("first"));
    runTask(state.historyController().applyUndoRedo(true));
    EXPECT_EQ(state.document().recipe().fontSize, 50);
    EXPECT_EQ(state.recipeController().openPasswordField().text(), QStringLiteral("second"));
}

TEST(UndoRedo, EscapeClosesThePageViewerOnly)
{
    WorkspaceFixture fixture;
    fixture.start();
    auto& state = *fixture.state;
    // With no page viewer open, Escape is not consumed: the false result leaves the key to others.
    EXPECT_FALSE(state.handleScreenKey(press(Qt::Key_Escape, false)));
    fixture.listPreviewable({QStringLiteral("/a.pdf")});
    state.previewView().setExpandedPath(QStringLiteral("/a.pdf"));
    // Fires the armed pause by hand instead of waiting for real time. The path is listed and
    // expanded first, so the empty result below comes from the open viewer and not from a missing
    // source.
    fixture.armedPreviewPause()->fire();
    EXPECT_TRUE(fixture.previews->stampedPaths.isEmpty()); // none wanted while the viewer is open
    EXPECT_TRUE(state.handleScreenKey(press(Qt::Key_Escape, false)));
    EXPECT_FALSE(state.previewView().expandedPath());
    // Back on the grid, its previews are made at once.
    EXPECT_EQ(fixture.previews->stampedPaths, QStringList{QStringLiteral("/a.pdf")});
}
