// The task operations on the screen state: what each way of adding does to the library, the groups and the
// task, the refusals, removal and clearing, and the gate of a read-only workspace.
#include "data/contact_library_storage.h"
#include "data/workspace_preference_keys.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/workspace_fixture.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using data::LibraryItemRef;

namespace {

// A library of a few texts in two groups (g2 below g1).
std::shared_ptr<platform::InMemoryPreferencesStore> storedTask()
{
    // The subtree of g1 reaches a directly and b and c through g2, while d is in no group, so
    // adding g1 must leave d out. The group "empty" covers an add that resolves to nothing.
    const data::ContactLibrary library(
        {contactOf("a", "Alpha"), contactOf("b", "Beta"), contactOf("c", "Gamma"), contactOf("d", "Delta")},
        {data::ContactGroup("g1", "Team", true, {"a"}, {"g2"}), data::ContactGroup("g2", "Sub", false, {"b", "c"}),
         data::ContactGroup("empty", "Nothing", true)});
    // The library goes into the store in its storage form, so `start()` restores it by reading and
    // decoding, as it would a saved one.
    return std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText(library, {"b"})},
        {data::kSamplesInitializedKey, true}});
}

// Starts every test from a restored library with the task b, gone, b. The helpers look at it from
// two sides: `taskTexts` gives the rows a user sees, while the document's `taskContactIds` gives
// the raw ids with the stale ones.
class TaskOperations : public ::testing::Test {
protected:
    // The start-up restore cleans the stored task, but an undo step or a backup can still bring back a task
    // that repeats an id and names an entry that is gone.
    TaskOperations() : fixture(storedTask())
    {
        // The order matters: the stale ids must be put in after the restore, which would have
        // cleaned them away.
        fixture.start();
        fixture.state->task().replaceLibraryAndTask(fixture.state->document().library(), {"b", "gone", "b"});
    }

    workspace::WorkspaceScreenState& state() { return *fixture.state; }
    QStringList taskTexts()
    {
        QStringList texts;
        for (const data::WatermarkContact& contact : state().taskWatermarks())
            texts.append(contact.watermarkText);
        return texts;
    }
    // The group must exist, because the iterator is dereferenced unchecked; do not call this with
    // a group that is gone.
    QStringList membersOf(const QString& group) { return state().document().library().groups.find(group)->contacts.values(); }
    void typeQuick(const QString& text)
    {
        state().task().quickInput().setText(text);
        state().task().addQuickWatermarkText();
    }

    WorkspaceFixture fixture;
};

TEST_F(TaskOperations, TheQuickInputAddsTrimmedTextsOncePerTextAndReusesLibraryTexts)
{
    EXPECT_EQ(taskTexts(), QStringList({"Beta"})) << "a repeated or vanished id shows no row";

    // After trimming this is the text of d, so no entry is made: the library stays at four and d
    // goes behind b.
    typeQuick(QStringLiteral("  Delta \n"));
    EXPECT_EQ(state().document().library().contacts.size(), 4) << "the library text is reused";
    EXPECT_EQ(state().document().taskContactIds(), QStringList({"b", "d"})) << "the add prunes the stale ids";
    EXPECT_TRUE(state().task().quickInput().text().isEmpty());
    EXPECT_TRUE(state().task().isQuickInputCommitted());
    EXPECT_EQ(state().task().shownContactId(), QStringLiteral("d"));

    // The same text again adds nothing, still empties the field and shows that entry.
    state().task().showContactInEditor(state().document().library().contacts.first());
    typeQuick(QStringLiteral("Delta"));
    EXPECT_EQ(state().document().taskContactIds(), QStringList({"b", "d"}));
    EXPECT_TRUE(state().task().quickInput().text().isEmpty());
    EXPECT_EQ(state().task().shownContactId(), QStringLiteral("d"));

    typeQuick(QStringLiteral("새 문구"));
    ASSERT_EQ(state().document().library().contacts.size(), 5);
    // This reference points into the library's list, so it is read only before the next edit.
    const data::WatermarkContact& made = state().document().library().contacts.last();
    EXPECT_EQ(made.name, QStringLiteral("새 문구"));
    EXPECT_EQ(made.emailGreeting, QStringLiteral("새 문구"));
    // A new entry takes its name and greeting from the text and has both flags set, unlike an
    // entry given its own name.
    EXPECT_TRUE(made.nameUsesWatermark && made.greetingUsesWatermark);
    EXPECT_EQ(taskTexts(), QStringList({"Beta", "Delta", QStringLiteral("새 문구")}));
    EXPECT_TRUE(fixture.dialogs->messages.isEmpty());
}

TEST_F(TaskOperations, RefusedQuickTextsKeepTheFieldAndSayWhy)
{
    struct Case {
        QString typed;
        QString message;
    };
    // Each of these characters is a single code point, so the added "x" makes exactly 10,001.
    const QString limit(10'000, u'가');
    for (const Case& refused : {Case{QStringLiteral(" \n "), QStringLiteral("빈 문구는 저장할 수 없습니다.")},
                                Case{limit + QStringLiteral("x"),
                                     QStringLiteral("워터마크 문구는 10,000자 이하로 입력해주세요.")}}) {
        // Old messages go first, so `first()` below is the one for this text.
        fixture.dialogs->messages.clear();
        typeQuick(refused.typed);
        // The message may arrive only after events have run, so the test waits for it instead of
        // reading the list at once.
        ASSERT_TRUE(settle([&] { return !fixture.dialogs->messages.isEmpty(); }));
        EXPECT_EQ(fixture.dialogs->messages.first(), refused.message);
        // The field keeps what was typed, white space included, so the user can correct it.
        EXPECT_EQ(state().task().quickInput().text(), refused.typed);
        EXPECT_EQ(state().document().library().contacts.size(), 4);
    }
    typeQuick(limit);
    EXPECT_EQ(state().document().library().contacts.last().watermarkText, limit) << "exactly 10,000 code points is allowed";
}

TEST_F(TaskOperations, TheTargetGroupTakesQuickAndBulkTextsAndAColumnAddItsOwnGroup)
{
    // The target applies to the quick input and the bulk dialog. The column add below names g1
    // itself and must not put its text into g2.
    state().task().chooseTargetGroup(QStringLiteral("g2"));
    typeQuick(QStringLiteral("Quick"));
    // "Alpha" is already a library text in g1. It is reused as a and joins g2 too, without leaving
    // g1.
    fixture.dialogs->bulkAddAnswers = {QStringList({"Bulk one", "Alpha"})};
    runTask(state().task().openBulkAddDialog());
    EXPECT_TRUE(state().task().addTextFromLibraryColumn(QStringLiteral("g1"), QStringLiteral(" Column ")));

    // Returns an empty id when no entry has the text, which the last check of the test uses to
    // show that "Nowhere" was not made.
    const auto idOf = [&](const QString& text) {
        for (const data::WatermarkContact& contact : state().document().library().contacts)
            if (contact.watermarkText == text)
                return contact.id;
        return QString();
    };
    EXPECT_EQ(membersOf("g2"), QStringList({"b", "c", idOf("Quick"), idOf("Bulk one"), "a"}));
    EXPECT_EQ(membersOf("g1"), QStringList({"a", idOf("Column")}));
    EXPECT_EQ(taskTexts(), QStringList({"Beta", "Quick", "Bulk one", "Alpha", "Column"}));

    // A group that is gone takes nothing and a column add to it adds nothing.
    state().task().chooseTargetGroup(QStringLiteral("missing"));
    // The two ways differ when the group is missing: the quick input still adds its text to the
    // library and the task, while the column add returns false and creates nothing.
    typeQuick(QStringLiteral("Loose"));
    EXPECT_FALSE(state().task().addTextFromLibraryColumn(QStringLiteral("missing"), QStringLiteral("Nowhere")));
    // No group is named here, so the blank text alone is the reason for the refusal.
    EXPECT_FALSE(state().task().addTextFromLibraryColumn(std::nullopt, QStringLiteral("   ")));
    EXPECT_EQ(taskTexts().last(), QStringLiteral("Loose"));
    EXPECT_TRUE(idOf("Nowhere").isEmpty());
}

TEST_F(TaskOperations, DropsAddSubtreesInLibraryOrderWhileBulkAddsOnlyAppend)
{
    // A bulk add keeps the stale ids it finds and shows the task's last entry.
    fixture.dialogs->bulkAddAnswers = {QStringList({"Beta"})};
    runTask(state().task().openBulkAddDialog());
    ASSERT_EQ(fixture.dialogs->bulkAddQuestions.size(), 1);
    // The dialog is given the task's texts and not its ids, as a set, so the repeated b appears
    // once and the vanished id not at all.
    EXPECT_EQ(fixture.dialogs->bulkAddQuestions[0], QSet<QString>({"Beta"}));
    EXPECT_EQ(state().document().taskContactIds(), QStringList({"b", "gone", "b"}));
    EXPECT_EQ(state().task().shownContactId(), QStringLiteral("b"));

    // g1's subtree holds a, b and c; b is in the task already.
    state().task().addLibraryItemsToTask({{LibraryItemRef::group("g1")}, std::nullopt});
    EXPECT_EQ(state().document().taskContactIds(), QStringList({"b", "a", "c"}));
    // An empty group and a vanished entry resolve to nothing, so the task comes out unchanged.
    state().task().addLibraryItemsToTask({{LibraryItemRef::group("empty"), LibraryItemRef::contact("gone")}, std::nullopt});
    EXPECT_EQ(state().document().taskContactIds(), QStringList({"b", "a", "c"}));

    // A cancelled bulk add changes nothing.
    runTask(state().task().openBulkAddDialog());
    EXPECT_EQ(state().document().taskContactIds(), QStringList({"b", "a", "c"}));
}

TEST_F(TaskOperations, RemovingARowTakesEveryOccurrenceAndClearKeepsTheLibrary)
{
    // Both b entries go with one call, but "gone" stays: removal takes out the given id and does
    // not prune. The task then has an id and still shows no row.
    state().task().removeTaskEntry(QStringLiteral("b"));
    EXPECT_EQ(state().document().taskContactIds(), QStringList({"gone"}));
    EXPECT_TRUE(state().taskWatermarks().isEmpty());

    // This add prunes "gone" and leaves a alone in the task, so the clear below has a visible row
    // to remove.
    typeQuick(QStringLiteral("Alpha"));
    // The export held below gets a source document as well as a task entry.
    state().sourcePdfs().listChecked({QStringLiteral("/pdfs/a.pdf")});
    const HeldExport exporting(fixture); // the task empties during an export too
    state().task().clearTask();
    EXPECT_TRUE(state().document().taskContactIds().isEmpty());
    EXPECT_EQ(state().document().library().contacts.size(), 4);
    // Saving goes on after `clearTask()` returns, so the store is read only once the save has
    // ended; before that it could still hold the earlier task.
    runTask(state().historyController().whenLibrarySaved());
    EXPECT_EQ(data::decodeLibraryStorageText(*fixture.store->getString(data::kContactLibraryKey)).taskContactIds,
              QStringList());
}

TEST(TaskOperationsReadOnly, EveryTaskEditIsRefusedBeforeItChangesAnything)
{
    // The stored text is valid JSON but not a library, and starting from it leaves the workspace
    // read-only, which the assertion below confirms before any edit is tried.
    WorkspaceFixture fixture(std::make_shared<platform::InMemoryPreferencesStore>(
        QMap<QString, platform::PreferenceValue>{{data::kContactLibraryKey, QStringLiteral("[1, 2]")}}));
    fixture.start();
    auto& state = *fixture.state;
    ASSERT_TRUE(state.document().isReadOnly());
    // Both values are copied after the start, so the comparison is with what the read-only
    // workspace shows and not with the stored text.
    const data::ContactLibrary before = state.document().library();
    const QStringList task = state.document().taskContactIds();

    state.task().quickInput().setText(QStringLiteral("text"));
    state.task().addQuickWatermarkText();
    EXPECT_FALSE(state.task().addTextFromLibraryColumn(std::nullopt, QStringLiteral("text")));
    state.task().addLibraryItemsToTask({{LibraryItemRef::contact(QString::fromLatin1(workspace::kExampleContactId))}, {}});
    // An answer is queued so that a dialog that did open would return a text to add; an unchanged
    // library then does not merely come from a cancelled dialog.
    fixture.dialogs->bulkAddAnswers = {QStringList({"bulk"})};
    runTask(state.task().openBulkAddDialog());
    state.task().clearTask();
    EXPECT_EQ(state.document().library(), before);
    EXPECT_EQ(state.document().taskContactIds(), task);
    // The refused quick input keeps its text, so nothing the user typed is lost.
    EXPECT_EQ(state.task().quickInput().text(), QStringLiteral("text"));
}

} // namespace
