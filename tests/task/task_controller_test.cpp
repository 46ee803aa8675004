// The task controller on its own, over a document and hooks the test watches: the read-only gate before
// every edit, what the document says after each edit, the row editor's commit when it loses the focus, and
// what a replaced library and task end.
#include "data/contact_library.h"
#include "data/library_operations.h"
#include "workspace/control/task_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/workspace_fixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::TaskController;
using workspace::WorkspaceDocument;

namespace {

// Connects a real document to a controller whose hooks are plain fields: tests switch `mounted`
// and `writable`, and read `saves` and `messages`. The hooks capture `this`, so a fixture must
// stay where it was built and not be copied.
struct ControllerFixture {
    ControllerFixture()
    {
        document.setLibrary(data::ContactLibrary({contactOf("a", "Alpha"), contactOf("b", "Beta")},
                                                 {data::ContactGroup("g", "Team", true, {"a"})}));
        document.setTaskContactIds({"a", "b"});
        workspace::TaskControllerInputs inputs;
        inputs.document = &document;
        // The hooks read the flags at each call, so a test can change `mounted` or `writable`
        // after the controller exists.
        inputs.isMounted = [this] { return mounted; };
        inputs.ensureWritable = [this] { return writable; };
        inputs.recordAndSaveLibrary = [this] { ++saves; };
        inputs.showMessage = [this](QString text) { messages.append(text); };
        controller = std::make_unique<TaskController>(std::move(inputs));
    }

    // The id must exist in the library, because the lookup result is dereferenced unchecked. The
    // reference points into the document's library, so fetch it again after an edit.
    const data::WatermarkContact& contact(const QString& id) { return *data::findContactById(document.library(), id); }
    // The row editor opened on `id` with `text` typed, then the focus goes and comes back as a click would.
    void editRow(const QString& id, const QString& text)
    {
        // This leaves the editor open and focused with the text typed but not committed. The test
        // itself takes the focus away or commits. Focus is set to true here so that a later false
        // is a real loss.
        controller->startTaskInlineEdit(contact(id));
        controller->rowEditorFocus().setHasFocus(true);
        controller->rowEditor().setText(text);
    }

    // The document is declared before the controller, which holds a pointer to it, so it is
    // destroyed after the controller.
    WorkspaceDocument document;
    bool mounted = true;
    bool writable = true;
    int saves = 0;
    QStringList messages;
    std::unique_ptr<TaskController> controller;
};

} // namespace

// Runs each way of editing against a closed gate and compares everything an edit could touch:
// library, task ids, both change signals and the save count. A change that was made and then taken
// back would still show up in the signals.
TEST(TaskController, AReadOnlyWorkspaceRefusesEveryEditBeforeAnythingChanges)
{
    struct Case {
        const char* name;
        std::function<void(ControllerFixture&)> edit;
    };
    const Case cases[] = {
        {"quick input", [](ControllerFixture& f) {
             f.controller->quickInput().setText(QStringLiteral("Gamma"));
             f.controller->addQuickWatermarkText();
         }},
        {"library column", [](ControllerFixture& f) { f.controller->addTextFromLibraryColumn("g", "Gamma"); }},
        {"drop", [](ControllerFixture& f) {
             f.controller->addLibraryItemsToTask({{data::LibraryItemRef::group("g")}, std::nullopt});
         }},
        {"remove", [](ControllerFixture& f) { f.controller->removeTaskEntry("a"); }},
        {"clear", [](ControllerFixture& f) { f.controller->clearTask(); }},
        {"row edit", [](ControllerFixture& f) {
             // Opening the row editor and typing are not gated by this case; the commit is the
             // step that must be refused.
             f.editRow("a", QStringLiteral("Edited"));
             f.controller->commitEditorText();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        f.writable = false;
        // A copy, so that the comparison after the edit is with the old state and not with the
        // document itself.
        const data::ContactLibrary library = f.document.library();
        // The spies start after the fixture has filled the document, so the signals from that
        // setup are not counted.
        QSignalSpy rows(&f.document, &WorkspaceDocument::taskRowsChanged);
        QSignalSpy libraries(&f.document, &WorkspaceDocument::libraryChanged);
        c.edit(f);
        EXPECT_EQ(f.document.library(), library);
        EXPECT_EQ(f.document.taskContactIds(), QStringList({"a", "b"}));
        EXPECT_EQ(rows.size(), 0);
        EXPECT_EQ(libraries.size(), 0);
        EXPECT_EQ(f.saves, 0);
    }
}

TEST(TaskController, EachEditSaysWhichTaskRowsChanged)
{
    ControllerFixture f;
    QSignalSpy rows(&f.document, &WorkspaceDocument::taskRowsChanged);
    QSignalSpy libraries(&f.document, &WorkspaceDocument::libraryChanged);

    f.controller->quickInput().setText(QStringLiteral("Gamma"));
    f.controller->addQuickWatermarkText();
    ASSERT_EQ(rows.size(), 1);
    // Row numbers count from 0: with a and b in the task, the new entry is row 2. `takeFirst` also
    // empties the spy, so the next size check counts only the signals of the next edit.
    EXPECT_EQ(rows.takeFirst(), QVariantList({2, 2})) << "appended at the end";
    EXPECT_EQ(libraries.size(), 1) << "the new text joined the library";
    EXPECT_TRUE(f.controller->quickInput().text().isEmpty());
    EXPECT_TRUE(f.controller->isQuickInputCommitted());

    f.controller->removeTaskEntry("a");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.takeFirst(), QVariantList({0, 0})) << "the rows after it are the same as before";
    f.controller->removeTaskEntry("gone");
    EXPECT_EQ(rows.size(), 0) << "a task without the id stays as it was";
    // The shown contact is still the one made from Gamma. Its id is generated, so the test takes
    // it from the controller instead of writing it out.
    EXPECT_EQ(f.document.taskContactIds(), QStringList({"b", f.controller->shownContactId()}));
}

TEST(TaskController, TheRowEditorCommitsWhenItLosesTheFocusOnceTheCompositionHasEnded)
{
    ControllerFixture f;
    f.editRow("a", QStringLiteral("Edited"));
    // The text has six characters: the caret is at the end and the range 4 to 6, the final "ed",
    // is still being composed. Committing now would cut the input method off.
    f.controller->rowEditor().setValue(QStringLiteral("Edited"), {6, 6}, {4, 6});
    f.controller->rowEditorFocus().setHasFocus(false);
    // Gives a commit that was put off to the event loop the chance to run; without this the next
    // check could pass just because nothing had run yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.controller->editingContactId(), QStringLiteral("a")) << "an input method still composes";

    // Same text and caret, but no composing range. The focus is not touched again, so the end of
    // the composition alone must bring about the commit that the focus loss left waiting.
    f.controller->rowEditor().setValue(QStringLiteral("Edited"), {6, 6}, {});
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.controller->editingContactId());
    EXPECT_EQ(f.contact("a").watermarkText, QStringLiteral("Edited"));
    EXPECT_EQ(f.controller->shownContactId(), QStringLiteral("a"));
    EXPECT_EQ(f.controller->editorText().text(), QStringLiteral("Edited"));
    EXPECT_EQ(f.saves, 1);

    // Before the screen starts (or after it ended) a focus loss commits nothing.
    f.mounted = false;
    // The same steps as for a, except for the hook that now says the screen is not mounted: Beta
    // stays and the save count remains 1.
    f.editRow("b", QStringLiteral("Other"));
    f.controller->rowEditorFocus().setHasFocus(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.contact("b").watermarkText, QStringLiteral("Beta"));
    EXPECT_EQ(f.saves, 1);
}

TEST(TaskController, AnEmptyOrTooLongRowTextIsRefusedAndTheEditorStaysOpen)
{
    // One text is empty after trimming, the other is one character over the limit of 10,000. Each
    // gets its own fixture, so messages and saves start from zero.
    for (const QString& typed : {QStringLiteral(" \n "), QString(10'001, QLatin1Char('x'))}) {
        ControllerFixture f;
        f.editRow("a", typed);
        f.controller->commitEditorText();
        EXPECT_EQ(f.controller->editingContactId(), QStringLiteral("a"));
        // A second attempt on the same text: it returns false so that the caller can stop, and it
        // reports the refusal again, which is why two messages are expected below.
        EXPECT_FALSE(f.controller->commitOpenRowEdit()) << "an undo or an export waits for it";
        EXPECT_EQ(f.contact("a").watermarkText, QStringLiteral("Alpha"));
        EXPECT_EQ(f.messages.size(), 2);
        EXPECT_EQ(f.saves, 0);
    }
}

TEST(TaskController, AReplacedLibraryEndsSelectionsEditsAndAVanishedTargetGroup)
{
    ControllerFixture f;
    f.controller->chooseTargetGroup(QStringLiteral("g"));
    // Marks both rows before the row editor opens, so that the replacement has a selection and an
    // edit to end at once.
    f.controller->markTaskBand({"a", "b"});
    f.controller->startTaskInlineEdit(f.contact("a"));

    // The library is the same and b stays in the task, yet the selection and the edit still end.
    // They do not survive a replacement, even where their entries do.
    f.controller->replaceLibraryAndTask(f.document.library(), {"b"});
    EXPECT_FALSE(f.controller->isMultiSelect());
    EXPECT_TRUE(f.controller->selectedTaskIds().isEmpty());
    EXPECT_FALSE(f.controller->editingContactId());
    EXPECT_EQ(f.controller->targetGroupId(), QStringLiteral("g")) << "the group is still there";

    // The new library has no groups, so the chosen target g can no longer be found and the choice
    // is dropped.
    f.controller->replaceLibraryAndTask(data::ContactLibrary({contactOf("b", "Beta")}, {}), {"b"});
    EXPECT_FALSE(f.controller->targetGroupId());
}
