// The contact editor and the library panel on the screen state: what the editor shows after each kind of
// change, text replacement, and the panel's edits reaching the screen's history, its read-only gate and the
// commit that runs before undo, redo and export.
#include "workspace_fixture.h"

#include "data/library_operations.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/library/watermark_library_panel_state.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using data::LibraryItemRef;
using workspace::WatermarkLibraryPanelServices;

namespace {

// Name and greeting start out different from the text even where a follow flag is set, so a
// replacement that carries over to them shows. For example, entryOf("b", "Bravo", false, true) has
// the name "name-b" and the greeting "greeting-b".
data::WatermarkContact entryOf(const QString& id, const QString& text, bool nameFollows, bool greetingFollows,
                               const QString& email = {})
{
    return {id, QStringLiteral("name-") + id, text, QStringLiteral("greeting-") + id, email, nameFollows,
            greetingFollows};
}

// A started screen over two entries and one group, with the real contact editor and library panel.
struct EditorFixture {
    // Must be declared before state: members are initialized in this order, and the reference is
    // bound to what fixture holds.
    WorkspaceFixture fixture;
    workspace::WorkspaceScreenState& state;

    explicit EditorFixture(std::shared_ptr<platform::InMemoryPreferencesStore> store = emptyWorkspaceStore())
        : fixture(std::move(store)), state(*fixture.state)
    {
        fixture.start();
        // The group holds "a" alone, which leaves "b" free to be assigned to it. The task keeps
        // the ids it had after the start.
        state.task().replaceLibraryAndTask(data::ContactLibrary(
            {entryOf("a", "Alpha", true, false, "a@example.com"), entryOf("b", "Bravo", false, true)},
            {data::ContactGroup("team", "Team", true, {"a"})}), state.document().taskContactIds());
        // Makes the seeded library the starting point, so historySteps counts from 0 what a test
        // does.
        state.resetHistoryBaseline();
    }

    qsizetype historySteps() const { return state.historyController().history().undoEntries().size(); }

    // Opens the overlay first and then mounts a panel with scripted services. The reference is
    // meant for use while currentPanel still returns the panel, which ends with renewPanelKey or
    // setOpen(false).
    workspace::WatermarkLibraryPanelState& openPanel()
    {
        state.libraryOverlay().setOpen(true);
        WatermarkLibraryPanelServices services;
        // A fixed 7 units for each character keeps the measured widths independent of the
        // installed fonts: "Alpha" is 35 wide.
        services.measureLine = [](const QString& line) { return 7.0 * double(line.size()); };
        services.confirm = [](QString, QString) -> QCoro::Task<bool> { co_return true; };
        return state.libraryOverlay().mountPanel(std::move(services));
    }
};

} // namespace

TEST(ContactEditor, ShowsAnEntryOnceAndEndsATaskMultiSelectionUnlessAsked)
{
    EditorFixture f;
    auto& state = f.state;
    state.task().markTaskBand({QStringLiteral("a"), QStringLiteral("b")});
    // The last argument keeps the multi-selection alive. The calls further down leave it out, and
    // there showing an entry ends the selection.
    state.task().showContactInEditor(*data::findContactById(state.document().library(), "a"), true);
    EXPECT_TRUE(state.task().isMultiSelect());
    EXPECT_EQ(state.task().shownContactId(), QStringLiteral("a"));
    EXPECT_EQ(state.task().highlightedContactId(), QStringLiteral("a"));
    EXPECT_EQ(state.task().editorText().text(), QStringLiteral("Alpha"));
    EXPECT_EQ(state.task().editorGreeting().text(), QStringLiteral("greeting-a"));
    EXPECT_EQ(state.task().editorEmail().text(), QStringLiteral("a@example.com"));
    EXPECT_EQ(state.task().editorText().selection(), workspace::TextRange{});
    EXPECT_EQ(f.historySteps(), 0); // the shown entry is not part of the workspace's history

    // The same entry with the same values again: nothing is reported, but the multi-selection ends.
    const int previews = state.previewScheduler().changeCount();
    state.task().showContactInEditor(*data::findContactById(state.document().library(), "a"));
    EXPECT_EQ(state.previewScheduler().changeCount(), previews);
    EXPECT_FALSE(state.task().isMultiSelect());
    EXPECT_TRUE(state.task().selectedTaskIds().isEmpty());

    // Text, greeting and email all change here, yet one change is reported for the whole entry. As
    // "b" has no email, the address left from "a" has to be emptied too.
    state.task().showContactInEditor(*data::findContactById(state.document().library(), "b"));
    EXPECT_EQ(state.previewScheduler().changeCount(), previews + 1);
    EXPECT_EQ(state.task().editorEmail().text(), QString());
}

TEST(ContactEditor, RefreshFallsBackToTheFirstEntryAndEmptiesForAnEmptyLibrary)
{
    EditorFixture f;
    auto& state = f.state;
    // Showing "b" before it is deleted leaves the editor on an id the library no longer has, which
    // is the case the refresh must resolve.
    state.task().showContactInEditor(*data::findContactById(state.document().library(), "b"));
    data::ContactLibrary withoutB = state.document().library();
    data::deleteContactEverywhere(withoutB, "b");
    // The library is replaced before the refresh, because the refresh picks its entry from the
    // current library. With "b" gone, the first entry is "a".
    state.task().replaceLibraryAndTask(withoutB, state.document().taskContactIds());
    state.task().refreshContactEditor();
    EXPECT_EQ(state.task().shownContactId(), QStringLiteral("a"));
    EXPECT_EQ(state.task().editorText().text(), QStringLiteral("Alpha"));

    state.task().replaceLibraryAndTask({}, state.document().taskContactIds());
    state.task().refreshContactEditor();
    EXPECT_EQ(state.task().shownContactId(), QString());
    // An empty library clears the shown id but not the highlight, which stays on the last entry.
    EXPECT_EQ(state.task().highlightedContactId(), QStringLiteral("a"));
    const workspace::TaskController& editor = state.task();
    for (const workspace::TextFieldModel* field : {&editor.editorText(), &editor.editorGreeting(), &editor.editorEmail()}) {
        EXPECT_EQ(field->text(), QString());
        // An emptied field has its cursor at the start, and no composing range is left pointing
        // into text that is gone.
        EXPECT_EQ(field->selection(), (workspace::TextRange{0, 0}));
        EXPECT_FALSE(field->isComposing());
    }
}

TEST(ContactEditor, ATextReplacementCarriesTheFollowingFieldsOnly)
{
    EditorFixture f;
    auto& state = f.state;
    EXPECT_TRUE(state.task().updateContactText(*data::findContactById(state.document().library(), "a"), QStringLiteral("New A")));
    // The entry is looked up again rather than through a pointer taken earlier, since the update
    // before this one changed the library.
    EXPECT_TRUE(state.task().updateContactText(*data::findContactById(state.document().library(), "b"), QStringLiteral("New B")));
    // An id the library does not hold is refused with false, and no entry is added for it.
    EXPECT_FALSE(state.task().updateContactText(entryOf("gone", "x", true, true), QStringLiteral("y")));

    const data::WatermarkContact a = *data::findContactById(state.document().library(), "a");
    const data::WatermarkContact b = *data::findContactById(state.document().library(), "b");
    // The name of "a" follows, so "name-a" becomes "New A" while the greeting stays. For "b" it is
    // the reverse: "name-b" stays and the greeting becomes "New B". Email and flags are untouched
    // in both.
    EXPECT_EQ(a, (data::WatermarkContact{"a", "New A", "New A", "greeting-a", "a@example.com", true, false}));
    EXPECT_EQ(b, (data::WatermarkContact{"b", "name-b", "New B", "New B", "", false, true}));
    EXPECT_EQ(state.document().library().contacts.first().id, QStringLiteral("a")); // order kept
    EXPECT_EQ(f.historySteps(), 0); // recorded by the caller, once
}

TEST(LibraryPanelOnScreen, APanelEditIsOneHistoryStepAndRefreshesTheEditor)
{
    EditorFixture f;
    auto& panel = f.openPanel();
    ASSERT_EQ(f.state.libraryOverlay().currentPanel(), &panel);

    panel.assignItemsToGroup({LibraryItemRef::contact("b")}, QStringLiteral("team"));
    EXPECT_EQ(f.historySteps(), 1);
    EXPECT_TRUE(f.state.document().library().groups.find("team")->contacts.contains(QStringLiteral("b")));

    // Selecting "b" also puts it in the contact editor, which the last check of this test needs:
    // the editor can show the new text only while it is on this entry.
    panel.selectLibraryItem(LibraryItemRef::contact("b"), QString(data::kAllContactsColumn), 1, {});
    EXPECT_EQ(f.state.task().shownContactId(), QStringLiteral("b"));
    EXPECT_EQ(f.historySteps(), 1); // a selection is no edit

    panel.startContactTextEdit(*data::findContactById(f.state.document().library(), "b"), QString(data::kAllContactsColumn));
    // The surrounding spaces and the line break are cut at the commit, so the stored text is
    // "Bravo 2". The history goes from 1 step to 2.
    panel.textEditController.setText(QStringLiteral("  Bravo 2\n "));
    panel.commitContactTextEdit();
    EXPECT_EQ(f.historySteps(), 2);
    EXPECT_EQ(f.state.task().editorText().text(), QStringLiteral("Bravo 2"));
}

TEST(LibraryPanelOnScreen, AnInvalidRowTextHoldsUndoAndExportBack)
{
    EditorFixture f;
    auto& panel = f.openPanel();
    panel.startContactTextEdit(*data::findContactById(f.state.document().library(), "a"), QString(data::kAllContactsColumn));
    // Nothing is left of this text once it is trimmed, so the commit fails. The row stays open
    // with its error, and the false result tells the caller not to go on.
    panel.textEditController.setText(QStringLiteral(" \n "));
    EXPECT_FALSE(f.state.commitPendingEdits());
    EXPECT_TRUE(panel.textEditError.has_value());
    EXPECT_TRUE(panel.isTextEditOpen());

    // The range from 5 to 7 covers the last two characters, " 2". The text is valid by now, so the
    // refusal comes from the unfinished composition alone.
    panel.textEditController.setValue(QStringLiteral("Alpha 2"), {}, {5, 7}); // still composing
    EXPECT_FALSE(f.state.commitPendingEdits());
    // Same text without a composing range, which is enough for the commit to succeed and close the
    // row.
    panel.textEditController.setValue(QStringLiteral("Alpha 2"), {}, {});
    EXPECT_TRUE(f.state.commitPendingEdits());
    EXPECT_FALSE(panel.isTextEditOpen());
    EXPECT_EQ(data::findContactById(f.state.document().library(), "a")->watermarkText, QStringLiteral("Alpha 2"));
}

TEST(LibraryPanelOnScreen, ANewKeyOrAClosedOverlayLeavesNoPanelToFlush)
{
    EditorFixture f;
    f.openPanel();
    f.state.libraryOverlay().renewPanelKey();
    EXPECT_EQ(f.state.libraryOverlay().currentPanel(), nullptr);
    // With no panel there is nothing to flush, and that counts as success. Otherwise a closed
    // overlay would hold back undo and export.
    EXPECT_TRUE(f.state.commitPendingEdits());

    // A panel can be mounted again after the key was renewed, so the closing below is checked on a
    // live panel.
    f.openPanel();
    EXPECT_NE(f.state.libraryOverlay().currentPanel(), nullptr);
    f.state.libraryOverlay().setOpen(false);
    EXPECT_EQ(f.state.libraryOverlay().currentPanel(), nullptr);
}

TEST(LibraryPanelOnScreen, AReadOnlyWorkspaceRefusesPanelEditsVisibly)
{
    EditorFixture f(unrestorableWorkspaceStore());
    ASSERT_TRUE(f.state.document().isReadOnly());
    auto& panel = f.openPanel();
    const data::ContactLibrary before = f.state.document().library();
    // Taken after the start, which may have shown messages of its own. The last check looks for
    // growth, not for a fixed count.
    const qsizetype shownBefore = f.fixture.dialogs->messages.size();
    panel.assignItemsToGroup({LibraryItemRef::contact("b")}, QStringLiteral("team"));
    // A second kind of edit, so the gate is tried on creating a group as well as on changing one.
    panel.createLibraryGroup();
    EXPECT_EQ(f.state.document().library(), before);
    EXPECT_EQ(f.historySteps(), 0);
    // The message may arrive after the refused call has returned, so it is waited for.
    EXPECT_TRUE(settle([&] { return f.fixture.dialogs->messages.size() > shownBefore; }));
}
