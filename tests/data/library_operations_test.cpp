/*
 * Tests the edits on a contact library: adding to groups, moving or copying between columns,
 * removing and deleting. A table runs one edit per case on a fresh sample library and compares
 * either the error message or the resulting links. A random run then applies thousands of edits to
 * one library that keeps changing. Both hand the result to the same soundness check, which wants
 * no cycles, no dangling ids and an unchanged JSON round trip. A refused edit must leave the
 * library exactly as it was.
 */
#include "common/errors.h"
#include "common/json.h"
#include "data/contact_library_json.h"
#include "data/library_operations.h"
#include "library_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace dorvalink;
using namespace dorvalink::data;
using namespace dorvalink::data::test;

namespace {

using Refs = QList<LibraryItemRef>;
// Short forms for the table: C("a") and G("ui") only refer to items by id, whereas the fixture's
// contact() builds a whole entry.
const auto C = LibraryItemRef::contact;
const auto G = LibraryItemRef::group;
// A source column that is neither the root nor a group in these tests, so a move from it finds no
// link to take away.
const QString kAllWatermarksColumn = QStringLiteral("\x01all");

// True when following children from any group never comes back to it.
bool hasCycle(const ContactLibrary& library)
{
    // A cycle exists when a group turns up in the subtree of one of its own children. The subtree
    // includes its starting id, so a group that lists itself is found as well.
    for (const QString& id : library.groups.ids()) {
        for (const QString& child : library.groups.find(id)->children.values()) {
            if (collectGroupSubtree(library, child).contains(id))
                return true;
        }
    }
    return false;
}

qsizetype childLinkCount(const ContactLibrary& library)
{
    // Links are counted, not groups: a child with two parents counts twice. The sample library has
    // 2 + 2 + 1 = 5.
    qsizetype links = 0;
    for (const QString& id : library.groups.ids())
        links += library.groups.find(id)->children.size();
    return links;
}

void expectSound(const ContactLibrary& library)
{
    EXPECT_FALSE(hasCycle(library));
    for (const QString& id : library.groups.ids()) {
        const ContactGroup& group = *library.groups.find(id);
        for (const QString& member : group.contacts.values())
            EXPECT_NE(findContactById(library, member), nullptr) << "dangling member " << member.toStdString();
        for (const QString& child : group.children.values())
            EXPECT_TRUE(library.groups.contains(child)) << "dangling child " << child.toStdString();
    }
    // The reader drops members and children it cannot place, so an equal library after the round
    // trip also shows that there was nothing to drop.
    EXPECT_EQ(contactLibraryFromJson(parseJson(dumpJsonUtf8(contactLibraryToJson(library)))), library);
}

QString argumentErrorOf(const std::function<void(ContactLibrary&)>& edit, ContactLibrary& library)
{
    // An empty result means that no ArgumentError came. Other exceptions pass through and fail the
    // test. The library is edited in place, so the caller can inspect what a refused edit left
    // behind.
    try {
        edit(library);
    } catch (const ArgumentError& error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(LibraryQueriesTest, SubtreeRootsAndPlacement)
{
    const ContactLibrary library = sampleLibrary();
    EXPECT_EQ(collectGroupSubtree(library, "design"), (QSet<QString>{"design", "ui", "shared"}));
    // An unknown id is not an error: the result holds just that id.
    EXPECT_EQ(collectGroupSubtree(library, "nobody"), QSet<QString>{"nobody"});
    // loose has topLevel unset but no parent, which is enough to be a root. Roots come in the
    // order of the group list.
    EXPECT_EQ(rootIds(library), (QStringList{"team", "loose"}));

    // An empty selection fits into any existing group, but the target itself must exist.
    EXPECT_TRUE(canPlaceInGroup(library, {}, "ui"));
    EXPECT_FALSE(canPlaceInGroup(library, {}, "nobody"));
    // ops may go into ui because ui is not below ops; only the target itself and its ancestors are
    // ruled out.
    EXPECT_TRUE(canPlaceInGroup(library, {C("a"), G("loose"), G("ops")}, "ui"));
    EXPECT_FALSE(canPlaceInGroup(library, {G("design")}, "design"));
    EXPECT_FALSE(canPlaceInGroup(library, {G("team")}, "shared")); // an ancestor of the target
    // One missing item is enough to refuse the whole selection, even though a exists.
    EXPECT_FALSE(canPlaceInGroup(library, {C("a"), C("zz")}, "ui"));
    EXPECT_FALSE(canPlaceInGroup(library, {G("zz")}, "ui"));
    EXPECT_EQ(findContactById(library, "b")->name, "이름 b");
    EXPECT_EQ(findContactById(library, "zz"), nullptr);
}

TEST(LibraryOperationsTest, EditsTable)
{
    // addItemsToGroup uses this one message for each refusal in the table, missing contacts and
    // missing target groups included.
    const QString wrongPlace = QStringLiteral("그룹을 자기 자신이나 하위 그룹 안에 넣을 수 없습니다.");
    const QString onlyGroups = QStringLiteral("Only groups can be placed at the root.");
    const QString badTarget = QStringLiteral("Invalid group destination.");
    // An empty optional stands for the root, both as a source and as a destination.
    const std::optional<QString> root;
    const struct Case {
        const char* name;
        std::function<void(ContactLibrary&)> edit;
        QString error; // empty when the edit succeeds
        // Left empty for refused edits. Calling an empty std::function throws, so the loop calls
        // it only when no error is expected.
        std::function<void(const ContactLibrary&)> check;
    } cases[] = {
        {"add keeps existing places and parents",
         [](ContactLibrary& l) { addItemsToGroup(l, {C("c"), C("b"), G("shared"), G("loose")}, "ui"); }, {},
         [](const ContactLibrary& l) {
             // ui already holds c, which keeps its place and is not doubled; b goes to the end.
             EXPECT_EQ(l.groups.find("ui")->contacts.values(), (QStringList{"c", "b"}));
             EXPECT_EQ(childrenOf(l, "ui"), (QStringList{"shared", "loose"}));
             // Adding only creates links: shared now sits in ui and still in its earlier parents.
             EXPECT_EQ(childrenOf(l, "ops"), QStringList{"shared"});
         }},
        {"add into own descendant", [](ContactLibrary& l) { addItemsToGroup(l, {C("a"), G("team")}, "ui"); },
         wrongPlace, {}},
        {"add a missing contact", [](ContactLibrary& l) { addItemsToGroup(l, {C("zz")}, "ui"); }, wrongPlace, {}},
        {"add into a missing group", [](ContactLibrary& l) { addItemsToGroup(l, {C("a")}, "zz"); }, wrongPlace, {}},
        {"contact to the root", [root](ContactLibrary& l) { moveLibraryItems(l, {G("ui"), C("a")}, "team", root, false); },
         onlyGroups, {}},
        {"missing group to the root", [root](ContactLibrary& l) { moveLibraryItems(l, {G("zz")}, "team", root, false); },
         onlyGroups, {}},
        {"group into its descendant", [](ContactLibrary& l) { moveLibraryItems(l, {G("team")}, std::nullopt, "ui", false); },
         badTarget, {}},
        {"move within the same column",
         [](ContactLibrary& l) { moveLibraryItems(l, {C("b"), G("ui")}, "design", "design", false); }, {},
         [](const ContactLibrary& l) { EXPECT_EQ(l, sampleLibrary()); }},
        {"copy a parentless group from the root",
         [](ContactLibrary& l) { moveLibraryItems(l, {G("loose")}, std::nullopt, "ops", true); }, {},
         [](const ContactLibrary& l) {
             // loose was a root only for lack of a parent. Once ops holds it, the flag is what
             // keeps it at the root, so copying has to set it.
             EXPECT_TRUE(l.groups.find("loose")->topLevel);
             EXPECT_EQ(childrenOf(l, "ops"), (QStringList{"shared", "loose"}));
             EXPECT_EQ(rootIds(l), (QStringList{"team", "loose"}));
         }},
        {"move a parentless group from the root",
         [](ContactLibrary& l) {
             // The flag is set beforehand so that the check can tell clearing it from never having
             // had it.
             l.groups.find("loose")->topLevel = true;
             moveLibraryItems(l, {G("loose")}, std::nullopt, "ops", false);
         },
         {},
         [](const ContactLibrary& l) {
             EXPECT_FALSE(l.groups.find("loose")->topLevel);
             // With a parent and no flag, loose is no longer a root.
             EXPECT_EQ(rootIds(l), QStringList{"team"});
         }},
        {"move between groups unlinks from the source only",
         [](ContactLibrary& l) { moveLibraryItems(l, {G("shared"), C("b")}, "design", "ui", false); }, {},
         [](const ContactLibrary& l) {
             // shared has two parents, design and ops. Only the link from the source column,
             // design, is cut; the one from ops stays.
             EXPECT_EQ(childrenOf(l, "design"), QStringList{"ui"});
             EXPECT_TRUE(l.groups.find("design")->contacts.isEmpty());
             EXPECT_EQ(childrenOf(l, "ops"), QStringList{"shared"});
             EXPECT_EQ(childrenOf(l, "ui"), QStringList{"shared"});
             EXPECT_EQ(l.groups.find("ui")->contacts.values(), (QStringList{"c", "b"}));
         }},
        {"move from the all-watermarks column removes nothing",
         [all = kAllWatermarksColumn](ContactLibrary& l) { moveLibraryItems(l, {C("b")}, all, "ops", false); }, {},
         [](const ContactLibrary& l) {
             // b is still in design and is now in ops as well, so this move has the effect of a
             // copy.
             EXPECT_EQ(l.groups.find("design")->contacts.values(), QStringList{"b"});
             EXPECT_EQ(l.groups.find("ops")->contacts.values(), QStringList{"b"});
         }},
        {"move a two-parent group to the root",
         [root](ContactLibrary& l) { moveLibraryItems(l, {G("shared")}, "design", root, false); }, {},
         [](const ContactLibrary& l) {
             // A move to the root cuts the links from both parents, although only design was the
             // source column. Compare the move between groups, which leaves ops alone.
             EXPECT_EQ(childrenOf(l, "design"), QStringList{"ui"});
             EXPECT_TRUE(childrenOf(l, "ops").isEmpty());
             EXPECT_TRUE(l.groups.find("shared")->topLevel);
         }},
        {"copy a two-parent group to the root",
         [root](ContactLibrary& l) { moveLibraryItems(l, {G("shared")}, "design", root, true); }, {},
         [](const ContactLibrary& l) {
             EXPECT_EQ(childrenOf(l, "ops"), QStringList{"shared"});
             // shared keeps both parents and is a root through its flag alone.
             EXPECT_EQ(rootIds(l), (QStringList{"team", "loose", "shared"}));
         }},
        {"delete a group at the root keeps its subtree",
         [](ContactLibrary& l) { removeItemsFromGroup(l, {G("design"), C("a"), G("zz")}, std::nullopt); }, {},
         [](const ContactLibrary& l) {
             // Removing at the root deletes the group itself, so the link from team goes too.
             EXPECT_FALSE(l.groups.contains("design"));
             EXPECT_EQ(childrenOf(l, "team"), QStringList{"ops"});
             // ui becomes a root because design was its only parent. shared does not, since ops
             // still holds it.
             EXPECT_EQ(rootIds(l), (QStringList{"team", "ui", "loose"}));
             // Contact a was in the selection but stays: at the root only groups are deleted, and
             // the unknown zz is skipped.
             EXPECT_EQ(l.contacts.size(), 3);
         }},
        {"remove from one group",
         [](ContactLibrary& l) { removeItemsFromGroup(l, {C("a"), G("shared")}, std::optional<QString>("shared")); }, {},
         [](const ContactLibrary& l) {
             EXPECT_EQ(l.groups.find("shared")->contacts.values(), QStringList{"c"});
             // The selected group shared is not a child of itself, so that part does nothing, and
             // its link from design is untouched.
             EXPECT_EQ(childrenOf(l, "design"), (QStringList{"ui", "shared"}));
         }},
        {"remove from a missing group",
         [](ContactLibrary& l) { removeItemsFromGroup(l, {C("a")}, std::optional<QString>("zz")); }, {},
         [](const ContactLibrary& l) { EXPECT_EQ(l, sampleLibrary()); }},
        {"delete a contact everywhere",
         [](ContactLibrary& l) {
             // A second entry with the same id makes sure the delete takes out each match: four
             // entries become two.
             l.contacts.append(contact("a"));
             deleteContactEverywhere(l, "a");
         },
         {},
         [](const ContactLibrary& l) {
             EXPECT_EQ(findContactById(l, "a"), nullptr);
             EXPECT_EQ(l.contacts.size(), 2);
             EXPECT_TRUE(l.groups.find("team")->contacts.isEmpty());
             // Memberships go along with the entry, from team and from shared, or they would
             // dangle.
             EXPECT_EQ(l.groups.find("shared")->contacts.values(), QStringList{"c"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactLibrary library = sampleLibrary();
        EXPECT_EQ(argumentErrorOf(c.edit, library), c.error);
        // A refusal must come before the first change. In the case that puts a and team into ui, a
        // alone would be allowed, yet ui must not have gained it.
        if (c.error.isEmpty())
            c.check(library);
        else
            EXPECT_EQ(library, sampleLibrary()) << "a refused edit changed the library";
        expectSound(library);
    }
}

TEST(LibraryOperationsTest, RandomEditsKeepTheLibrarySound)
{
    // The fixed seed makes a failure repeatable with the same build. Another compiler or standard
    // library may draw a different sequence, because the distribution and the order of argument
    // evaluation are left to them.
    std::mt19937 random(20261217);
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    // Ids are drawn from a pool slightly larger than what exists, so missing items are tried too.
    const auto contactId = [&] { return QStringLiteral("c%1").arg(pick(8)); };
    // The pool is g0 to g9, while the run starts with g0 to g7; contacts are drawn from c0 to c7
    // and start with c0 to c5.
    const auto groupId = [&] { return QStringLiteral("g%1").arg(pick(10)); };
    // The root, the all-watermarks column and some group are each drawn a third of the time.
    const auto column = [&]() -> std::optional<QString> {
        switch (pick(3)) {
        case 0: return std::nullopt;
        case 1: return kAllWatermarksColumn;
        default: return groupId();
        }
    };
    const auto randomItems = [&] {
        Refs items;
        // n starts at 0, 1 or 2 and the loop includes 0, so a selection has one to three items,
        // possibly repeated.
        for (int n = pick(3); n >= 0; --n)
            items.append(pick(2) ? G(groupId()) : C(contactId()));
        return items;
    };

    ContactLibrary library;
    for (int i = 0; i < 6; ++i)
        library.contacts.append(contact(QStringLiteral("c%1").arg(i)));
    // The groups start without links, so the links seen later come from the edits.
    for (int i = 0; i < 8; ++i)
        library.groups.insert(ContactGroup(QStringLiteral("g%1").arg(i), "group"));

    int refused = 0;
    qsizetype mostChildLinks = 0;
    for (int step = 0; step < 2000; ++step) {
        const Refs items = randomItems();
        // Edits work in place, so this copy is needed to show that a refused one changed nothing.
        const ContactLibrary before = library;
        try {
            // Four draws in ten add items and two move or copy them, against three that remove or
            // delete, so that links can build up.
            switch (pick(10)) {
            case 0:
            case 1:
            case 2:
            case 3: addItemsToGroup(library, items, groupId()); break;
            case 4:
            // Three in four destinations are a group and the rest the root, where a selection with
            // a contact is refused. The last draw chooses between copy and move.
            case 5: moveLibraryItems(library, items, column(), pick(4) ? std::optional(groupId()) : std::nullopt, pick(2)); break;
            case 6: removeItemsFromGroup(library, items, groupId()); break;
            case 7: removeItemsFromGroup(library, items, std::nullopt); break;
            case 8: deleteContactEverywhere(library, contactId()); break;
            default: // replenish what deletes took away
                if (const QString id = contactId(); !findContactById(library, id))
                    library.contacts.append(contact(id));
                if (const QString id = groupId(); !library.groups.contains(id))
                    library.groups.insert(ContactGroup(id, "again"));
                break;
            }
        } catch (const ArgumentError&) {
            ++refused;
            ASSERT_EQ(library, before) << "step " << step;
        }
        ASSERT_FALSE(hasCycle(library)) << "step " << step;
        // The peak is kept, not the final count, because deletes can thin out the links again
        // before the run ends.
        mostChildLinks = std::max(mostChildLinks, childLinkCount(library));
        expectSound(library);
        // expectSound only records failures and returns, so this stops at the first broken step
        // and names it, before later edits hide the cause.
        if (testing::Test::HasFailure())
            FAIL() << "invariant broken at step " << step;
    }
    EXPECT_GT(refused, 0); // the sequence did exercise the guards
    EXPECT_GE(mostChildLinks, 6); // and built graphs dense enough for cycles to be possible
}
