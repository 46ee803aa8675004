// How texts and library items enter the task: one entry per text, reuse of library entries, the target
// group, stale ids, and the quick input's suggestions.
#include "common/uuid.h"
#include "data/library_operations.h"
#include "workspace/task/task_text_operations.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::data;
using namespace dorvalink::workspace;

namespace {

// Name and greeting differ from the text and both flags are off, so a reused entry can be told
// from one made out of a typed text, where all three are equal and the flags are on.
WatermarkContact entry(const QString& id, const QString& text)
{
    return WatermarkContact{id, "name " + id, text, "greeting " + id, "", false, false};
}

// Entries a … e; group "team" holds a and has the subgroup "design" (b, c), which has "ui" (e).
// "empty" has no members. d belongs to no group.
ContactLibrary library()
{
    // The group "design" lists c before b, the reverse of the library. A result in member order
    // would therefore differ from one in library order, which the tests below rely on.
    return ContactLibrary({entry("a", "Alpha"), entry("b", "Beta"), entry("c", "Gamma"), entry("d", "Delta"),
                           entry("e", "Epsilon")},
                          {ContactGroup("team", "Team", true, {"a"}, {"design"}),
                           ContactGroup("design", "Design", false, {"c", "b"}, {"ui"}),
                           ContactGroup("ui", "UI", false, {"e"}), ContactGroup("empty", "Empty", true)});
}

QStringList idsOf(const QList<WatermarkContact>& contacts)
{
    QStringList ids;
    for (const WatermarkContact& contact : contacts)
        ids.append(contact.id);
    return ids;
}

// Fresh ids "new-1", "new-2", … for entries made from typed texts.
class CountingIds {
public:
    // Replaces the id generator for as long as this object lives, so declare one before the call
    // that makes entries. The generator captures `this`, so the object must not be copied or
    // moved. The counter rises before use, which makes the first id "new-1".
    CountingIds() : m_scope([this] { return QStringLiteral("new-%1").arg(++m_next); }) {}

private:
    // Declared before the scope so that it exists before the generator is installed and outlives
    // it.
    int m_next = 0;
    ScopedUuidGenerator m_scope;
};

TEST(TypedWatermarkText, IsTrimmedAndMeasuredInCodePoints)
{
    // One code point in two UTF-16 units: 10,000 of these have a `QString` size of 20,000 and must
    // still be accepted.
    const QString astral = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* name;
        QString typed;
        TypedTextVerdict verdict;
        QString stored;
    };
    // The limit applies after trimming, so 10,000 characters with a space on either side pass.
    // Only the ends are trimmed; the break between "Hello" and "world" stays. A text that is too
    // long comes back whole, not cut to the limit.
    const Case cases[] = {
        {"spaces and line breaks around", "  \n Hello\nworld \t", TypedTextVerdict::accepted, "Hello\nworld"},
        {"empty", "", TypedTextVerdict::empty, ""},
        {"white space only", " \n\t\u3000", TypedTextVerdict::empty, ""},
        {"exactly 10,000", QString(10'000, u'x'), TypedTextVerdict::accepted, QString(10'000, u'x')},
        {"10,001", QString(10'001, u'x'), TypedTextVerdict::tooLong, QString(10'001, u'x')},
        {"10,000 outside the basic plane", astral.repeated(10'000), TypedTextVerdict::accepted, astral.repeated(10'000)},
        {"10,000 after trimming", " " + QString(10'000, u'x') + " ", TypedTextVerdict::accepted, QString(10'000, u'x')},
    };
    for (const Case& c : cases) {
        const TypedWatermarkText checked = checkTypedWatermarkText(c.typed);
        EXPECT_EQ(checked.verdict, c.verdict) << c.name;
        EXPECT_EQ(checked.text, c.stored) << c.name;
    }
}

TEST(TaskWatermarks, ShowEachExistingEntryOnceInTaskOrder)
{
    // The first c stays first, "gone" has no entry, the second c and second a are repeats, and b
    // comes last: c, a, b. The order is that of the task and not of the library.
    EXPECT_EQ(idsOf(taskWatermarksOf(library(), {"c", "gone", "a", "c", "a", "b"})), QStringList({"c", "a", "b"}));
}

TEST(ResolveItemContacts, NamesEntriesAndWholeSubtreesInLibraryOrder)
{
    const ContactLibrary lib = library();
    struct Case {
        const char* name;
        QList<LibraryItemRef> items;
        QStringList expected;
    };
    // The order of the items does not matter: d, ui and e give d, e, because the result follows
    // the library, and e is listed once though it is named directly and through its group. The
    // first case goes down two levels, from team through design to ui, and leaves out d, which has
    // no group.
    const Case cases[] = {
        {"a group with its subgroups", {LibraryItemRef::group("team")}, {"a", "b", "c", "e"}},
        {"a subgroup, members in library order", {LibraryItemRef::group("design")}, {"b", "c", "e"}},
        {"entries and groups overlapping, each once",
         {LibraryItemRef::contact("d"), LibraryItemRef::group("ui"), LibraryItemRef::contact("e")},
         {"d", "e"}},
        {"an empty group", {LibraryItemRef::group("empty")}, {}},
        {"unknown ids", {LibraryItemRef::group("nope"), LibraryItemRef::contact("nope")}, {}},
        {"an entry id that is also a group id is read as an entry", {LibraryItemRef::contact("team")}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(resolveItemContacts(lib, c.items)), c.expected) << c.name;
}

TEST(EnsureContactForText, ReusesTheFirstEntryWithTheTextElseAppendsANewOne)
{
    CountingIds ids;
    ContactLibrary lib = library();
    // A second entry with the text of a, placed later in the library, so the check shows that the
    // earlier one wins.
    lib.contacts.append(entry("a2", "Alpha"));

    EXPECT_EQ(ensureContactForText(lib, "Alpha").id, "a");
    EXPECT_EQ(lib.contacts.size(), 6);

    // Taken as a copy, so it can be compared with the entry at the end of the list.
    const WatermarkContact made = ensureContactForText(lib, "Zeta");
    EXPECT_EQ(made, (WatermarkContact{"new-1", "Zeta", "Zeta", "Zeta", "", true, true}));
    EXPECT_EQ(lib.contacts.constLast(), made);
    // Text comparison is exact: another letter case is another text.
    EXPECT_EQ(ensureContactForText(lib, "alpha").id, "new-2");
}

TEST(TaskIdsWithContacts, KeepOneEntryPerTextEarlierEntriesWinAndStaleIdsLeave)
{
    ContactLibrary lib = library();
    lib.contacts.append(entry("b2", "Beta")); // same text as b
    struct Case {
        const char* name;
        QStringList task;
        QStringList added;
        QStringList expected;
    };
    // The third case has every rule at once: "gone" is dropped, the second a is a repeat, b2
    // stays, and the added b brings the text of b2 and is left out. b2 wins because it is earlier
    // in the task, although b is earlier in the library.
    const Case cases[] = {
        {"appends new texts", {"a"}, {"b", "c"}, {"a", "b", "c"}},
        {"a text already in the task adds nothing", {"a", "b"}, {"b2"}, {"a", "b"}},
        {"repeats and vanished ids in the task go", {"gone", "a", "a", "b2", "gone"}, {"b"}, {"a", "b2"}},
        {"an empty addition still prunes", {"a", "gone"}, {}, {"a"}},
    };
    for (const Case& c : cases) {
        QList<WatermarkContact> added;
        // The ids in `added` must exist in the library, because the result is dereferenced; stale
        // ids belong only in the `task` column.
        for (const QString& id : c.added)
            added.append(*findContactById(lib, id));
        EXPECT_EQ(taskIdsWithContacts(lib, c.task, added), c.expected) << c.name;
    }
}

TEST(TaskIdsWithContacts, ADroppedGroupAddsTheTextsNotYetInTheTask)
{
    const ContactLibrary lib = library();
    // The group resolves to b, c, e in library order. c is in the task already and keeps its
    // place, so only b and e are appended.
    const QStringList task =
        taskIdsWithContacts(lib, {"c"}, resolveItemContacts(lib, {LibraryItemRef::group("design")}));
    EXPECT_EQ(task, QStringList({"c", "b", "e"}));
}

TEST(AppendWatermarkTexts, ReusesEntriesJoinsTheTargetGroupAndOnlyAppends)
{
    CountingIds ids;
    ContactLibrary lib = library();
    QStringList task{"gone", "a", "a"};

    // Changes both `lib` and `task` in place and returns the entry to show. Here that is b, the
    // last one appended.
    const std::optional<WatermarkContact> shown =
        appendWatermarkTextsToTask(lib, task, QStringLiteral("design"), {"Alpha", "Delta", "Zeta", "Beta"});

    // Stale and repeated ids stay; Alpha is already shown; Delta and Beta reuse their entries.
    EXPECT_EQ(task, QStringList({"gone", "a", "a", "d", "new-1", "b"}));
    EXPECT_EQ(lib.contacts.size(), 6);
    EXPECT_EQ(lib.contacts.constLast().watermarkText, "Zeta");
    // Every text joins the target group, the one already in the task too.
    EXPECT_EQ(lib.groups.find("design")->contacts.values(), QStringList({"c", "b", "a", "d", "new-1"}));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->id, "b");
}

TEST(AppendWatermarkTexts, WithoutAnExistingTargetGroupTextsJoinNoGroup)
{
    CountingIds ids;
    ContactLibrary lib = library();
    // A copy to compare the groups with, since the call may change `lib`.
    const ContactLibrary before = lib;
    QStringList task;
    // A target id without a group is not an error: the text still gets its entry and its place in
    // the task, and no group is created for it.
    appendWatermarkTextsToTask(lib, task, QStringLiteral("deleted-group"), {"Zeta"});
    EXPECT_EQ(lib.groups, before.groups);
    EXPECT_EQ(task, QStringList({"new-1"}));
}

TEST(AppendWatermarkTexts, TextsAllInTheTaskAddNothingAndShowTheLastEntry)
{
    ContactLibrary lib = library();
    QStringList task{"c", "a"};
    // The last text given is "Gamma", which belongs to c, but nothing is appended, so the entry to
    // show is the task's last one, a.
    const std::optional<WatermarkContact> shown = appendWatermarkTextsToTask(lib, task, std::nullopt, {"Alpha", "Gamma"});
    EXPECT_EQ(task, QStringList({"c", "a"}));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->id, "a");

    // The last id has no entry, so there is nothing to show. The function does not go back to a,
    // although a exists.
    QStringList stale{"a", "gone"};
    EXPECT_FALSE(appendWatermarkTextsToTask(lib, stale, std::nullopt, {"Alpha"}));
}

TEST(QuickSuggestions, FirstEightMatchesInAnyLetterCaseInLibraryOrder)
{
    ContactLibrary lib;
    // Odd numbers give "Report 1" and even ones "annual REPORT 2", so the matches vary in letter
    // case and in where the word stands.
    for (int i = 1; i <= 9; ++i)
        lib.contacts.append(entry(QString::number(i), (i % 2 ? "Report " : "annual REPORT ") + QString::number(i)));
    // Lands between entries 3 and 4. It does not match and must not take one of the eight places,
    // so 8 is still included and only 9 is cut off.
    lib.contacts.insert(3, entry("x", "Other"));

    const QList<WatermarkContact> suggestions = quickWatermarkSuggestions(lib, "  rePORT ");
    EXPECT_EQ(idsOf(suggestions), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    // A blank query gives no suggestions, rather than matching every entry.
    EXPECT_TRUE(quickWatermarkSuggestions(lib, " \n").isEmpty());
    // The query starts in the middle of "annual" and runs to the number, so a match may begin
    // anywhere in the text and not just at a word.
    EXPECT_EQ(idsOf(quickWatermarkSuggestions(lib, "ual report 4")), QStringList({"4"}));
}

} // namespace
