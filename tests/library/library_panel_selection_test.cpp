// The library panel's columns, selection, keys and marquee, without a display.
#include "library_panel_fixture.h"

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::workspace;
using namespace dorvalink::workspace::test;
using data::LibraryItemRef;

namespace {

// Shorthands for the two ref factories; their keys print as "c:a" for an entry and "g:team" for a
// group.
const auto C = LibraryItemRef::contact;
const auto G = LibraryItemRef::group;
const QString kAll = data::kAllContactsColumn;
// A default-constructed column stands for the root, which row keys print as "null".
const LibraryColumn kRoot;

// Keeps the order of the items, so a comparison checks the sequence of rows as well as their
// presence.
QStringList keysOf(const QList<LibraryItemRef>& items)
{
    QStringList keys;
    for (const LibraryItemRef& item : items)
        keys << data::libraryItemKey(item);
    return keys;
}

} // namespace

TEST(LibraryPanelColumns, ListTheRootTheAllColumnAndGroupsSkippingMissingMembers)
{
    // The two dangling ids are put into design behind the panel's back. They must vanish from its
    // rows without disturbing the real members, and the sync is what makes the panel take up the
    // edit.
    PanelHarness h;
    h.library.groups.find("design")->children.insert("gone-group");
    h.library.groups.find("design")->contacts.insert("gone-entry");
    h.panel->syncWithLibrary();

    // Design, ops and ui are missing here because they are children and not flagged top-level.
    EXPECT_EQ(keysOf(h.panel->columnItems(kRoot)), (QStringList{"g:team", "g:loose"}));
    EXPECT_EQ(keysOf(h.panel->columnItems(kAll)), (QStringList{"c:a", "c:b", "c:c", "c:d"}));
    // Groups come before entries in a column, whatever order the library holds them in.
    EXPECT_EQ(keysOf(h.panel->columnItems(QStringLiteral("design"))), (QStringList{"g:ui", "c:b", "c:c"}));
    // A top-level group that is also a child shows in both places.
    EXPECT_EQ(keysOf(h.panel->columnItems(QStringLiteral("ops"))), (QStringList{"g:loose", "c:d"}));
    // An id with no group or entry behind it yields an empty list or an empty string, so callers
    // need no check of their own for a column that has just been deleted.
    EXPECT_TRUE(h.panel->columnItems(QStringLiteral("nobody")).isEmpty());
    EXPECT_EQ(h.panel->columnTitle(QStringLiteral("nobody")), QString());
    EXPECT_EQ(h.panel->rowLabel(C("gone")), QString());
    EXPECT_EQ(libraryRowKey(kRoot, G("team")), QStringLiteral("null/g:team"));
    EXPECT_EQ(libraryRowKey(kAll, C("a")), QStringLiteral("__all_contacts__/c:a"));
}

TEST(LibraryPanelColumns, WidthIsTheWidestLineOfTitleAndLabelsPlus58AtLeast140)
{
    PanelHarness h;
    // The text has 50 characters with its line breaks, which would give 50 * 7 + 58 = 408. Its
    // longest line has 40, so the expected width is 338.
    h.library.contacts.append(libraryEntry("long", QStringLiteral("short\n%1\nmid").arg(QString(40, 'x'))));
    h.library.groups.find("ui")->contacts.insert("long");
    h.panel->syncWithLibrary();
    // The longest string here is "Loose" or "Delta" with 5 characters: 5 * 7 + 58 = 93, which is
    // raised to 140.
    EXPECT_EQ(h.panel->columnWidth(QStringLiteral("ops")), 140); // short names: the minimum
    EXPECT_EQ(h.panel->columnWidth(QStringLiteral("ui")), 40 * 7 + 58); // the longest line, not the text
    EXPECT_EQ(h.panel->columnWidth(kAll), 40 * 7 + 58);
    // Thirty characters give 30 * 7 + 58 = 268, well over the minimum, so the title alone decides
    // the width.
    h.library.groups.find("ops")->name = QString(30, 'n'); // a group column measures its own title too
    h.panel->syncWithLibrary();
    EXPECT_EQ(h.panel->columnWidth(QStringLiteral("ops")), 30 * 7 + 58);

    // Fixes the language so the translated root entry has a known length. The scope is declared
    // after the controller it points to and so is destroyed before it.
    shell::LocaleController english;
    english.setLocale(QLocale(QLocale::English));
    shell::ScopedSettingsService<shell::LocaleController> scope(&english);
    // The 40-character group sits at the root and loose leaves it, being still a child of ops.
    // "All watermarks" has 14 characters, 156 wide, so the group's 338 wins.
    h.library.groups.insert(data::ContactGroup("wide", QString(40, 'w'), true));
    h.library.groups.find("loose")->topLevel = false;
    h.panel->syncWithLibrary();
    // The root column measures the translated "All watermarks" entry besides its groups.
    EXPECT_EQ(h.panel->columnWidth(kRoot), 40 * 7 + 58);
}

// Runs each click sequence on a fresh harness and then compares the selection, the anchor, the
// open path and the focused column together, since one click can move all four.
TEST(LibraryPanelSelection, ClicksByModifiersSelectionAndColumn)
{
    const LibraryModifiers plain;
    const LibraryModifiers command{false, true};
    const LibraryModifiers shift{true, false};
    const LibraryModifiers both{true, true};
    struct Click {
        LibraryItemRef item;
        LibraryColumn column;
        // The column's depth: 0 is the root and path[i] sits at i + 1. The all-watermarks column
        // is therefore 1 on a fresh panel, and design is 2 under the path team, design.
        int index;
        LibraryModifiers modifiers;
    };
    // The expected anchor is a row index in the clicked column. In the range case the anchor stays
    // at d, row 3, while the click on b selects rows 1 to 3 in column order. With Command held
    // too, the range from c, row 2, to d is added to the existing a. For the unknown ref the range
    // runs from row 3 to row 0, so it covers the whole column.
    const struct Case {
        const char* name;
        QList<Click> clicks;
        QStringList selection;
        std::optional<int> anchor;
        // The columns open to the right of the root. A fresh panel starts with the all-watermarks
        // column alone.
        QStringList path;
        // Differs from the clicked column when a plain click opens a group: focus then moves to
        // the column that was opened.
        LibraryColumn focused;
    } cases[] = {
        {"plain click on an entry", {{C("b"), kAll, 1, plain}}, {"c:b"}, 1, {kAll}, kAll},
        {"plain click on a group opens its column", {{G("team"), kRoot, 0, plain}}, {"g:team"}, 0, {"team"},
         QStringLiteral("team")},
        {"command toggles without opening",
         {{G("team"), kRoot, 0, command}, {G("loose"), kRoot, 0, command}, {G("team"), kRoot, 0, command}},
         {"g:loose"}, 0, {kAll}, kRoot},
        {"shift without an anchor selects the row and anchors there", {{C("c"), kAll, 1, shift}}, {"c:c"}, 2, {kAll},
         kAll},
        {"shift replaces with the range from the anchor", {{C("d"), kAll, 1, plain}, {C("b"), kAll, 1, shift}},
         {"c:b", "c:c", "c:d"}, 3, {kAll}, kAll},
        {"shift with command adds the range",
         {{C("a"), kAll, 1, plain}, {C("c"), kAll, 1, command}, {C("d"), kAll, 1, both}}, {"c:a", "c:c", "c:d"}, 2,
         {kAll}, kAll},
        {"a plain click on a selected row keeps the selection",
         {{C("b"), QStringLiteral("design"), 2, plain}, {G("ui"), QStringLiteral("design"), 2, both},
          {G("ui"), QStringLiteral("design"), 2, plain}},
         {"c:b", "g:ui"}, 0, {"team", "design", "ui"}, QStringLiteral("ui")},
        {"another column starts afresh", {{C("a"), kAll, 1, plain}, {G("loose"), kRoot, 0, command}}, {"g:loose"},
         1, {kAll}, kRoot},
        {"a ref missing from the column never indexes outside it",
         {{C("d"), kAll, 1, plain}, {C("zz"), kAll, 1, shift}}, {"c:a", "c:b", "c:c", "c:d"}, 3, {kAll}, kAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h;
        // Wrapping one side in std::string compares characters instead of pointer addresses. The
        // text has to match the case's name exactly, or the path is not prepared and design is not
        // the column at depth 2.
        if (c.name == std::string("a plain click on a selected row keeps the selection"))
            h.panel->path = {"team", "design"};
        for (const Click& click : c.clicks)
            h.panel->selectLibraryItem(click.item, click.column, click.index, click.modifiers);
        EXPECT_EQ(h.selectionKeys(), c.selection);
        EXPECT_EQ(h.panel->anchorIndex, c.anchor);
        EXPECT_EQ(h.panel->path, c.path);
        EXPECT_EQ(h.panel->focusedColumn, c.focused);
        // Any click on a row takes the highlight away from the all-watermarks entry, which a fresh
        // panel starts with.
        EXPECT_FALSE(h.panel->isAllEntryHighlighted);
    }
}

// The target group follows the columns: opening design makes it the target, and selecting an entry
// in team hands the target back to team.
TEST(LibraryPanelSelection, AClickShowsTheEntryAndReportsTheTargetGroup)
{
    PanelHarness h;
    h.panel->path = {"team"};
    h.panel->selectLibraryItem(G("design"), QStringLiteral("team"), 1, {});
    EXPECT_TRUE(h.shownContacts.isEmpty());
    EXPECT_EQ(h.reportedTargets.last(), QStringLiteral("design"));
    // The column's depth is 1, so the path is cut to its first element and the design column
    // behind it closes.
    h.panel->selectLibraryItem(C("a"), QStringLiteral("team"), 1, {});
    EXPECT_EQ(h.shownContacts, QStringList{"a"});
    EXPECT_EQ(h.panel->path, QStringList{"team"}); // the design column closed
    EXPECT_EQ(h.reportedTargets.last(), QStringLiteral("team"));

    h.panel->tapAllEntry();
    EXPECT_TRUE(h.panel->isAllEntryHighlighted);
    EXPECT_EQ(h.panel->path, QStringList{kAll});
    EXPECT_TRUE(h.panel->selection.isEmpty());
    // The all-watermarks column is no group, so the reported target is empty.
    EXPECT_EQ(h.reportedTargets.last(), std::nullopt);
}

// Starts from the state a fresh panel has, with the all-watermarks entry highlighted and the root
// active, unless a case sets up another one. The highlighted entry and a row selection exclude
// each other in these results.
TEST(LibraryPanelSelection, ArrowKeys)
{
    const struct Case {
        const char* name;
        // May be empty, for cases that start from the fresh panel; calling an empty std::function
        // would throw, hence the test before the call.
        std::function<void(PanelHarness&)> setUp;
        QList<int> keys;
        QStringList selection;
        LibraryColumn active;
        bool entryHighlighted;
        QStringList path;
    } cases[] = {
        {"Down with nothing selected takes the first row of the active column",
         [](PanelHarness& h) { h.panel->tapColumnBackground(kAll); }, {Qt::Key_Down}, {"c:a"}, kAll, false, {kAll}},
        {"Right from the highlighted entry enters the all-watermarks column", {}, {Qt::Key_Right}, {"c:a"}, kAll,
         false, {kAll}},
        {"Right in an empty library does nothing", [](PanelHarness& h) { h.library = {}; h.panel->syncWithLibrary(); },
         {Qt::Key_Right}, {}, kRoot, true, {kAll}},
        {"Left out of the all-watermarks column highlights the entry", {}, {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left},
         {}, kRoot, true, {kAll}},
        {"Up from the first root group goes back to the entry",
         [](PanelHarness& h) { h.panel->selectLibraryItem(G("team"), kRoot, 0, {}); }, {Qt::Key_Up}, {}, kRoot, true,
         {kAll}},
        {"Up while the entry is highlighted keeps it", {}, {Qt::Key_Up}, {}, kRoot, true, {kAll}},
        {"Down onto a group opens its column, Right enters it",
         [](PanelHarness& h) { h.panel->selectLibraryItem(G("team"), kRoot, 0, {}); }, {Qt::Key_Right},
         {"g:design"}, QStringLiteral("team"), false, {"team", "design"}},
        {"Left from a group column selects its group in the parent",
         [](PanelHarness& h) {
             // The path is set before the click because depth 2 means the design column only while
             // team and design are open.
             h.panel->path = {"team", "design"};
             h.panel->selectLibraryItem(C("b"), QStringLiteral("design"), 2, {});
         },
         {Qt::Key_Left}, {"g:design"}, QStringLiteral("team"), false, {"team", "design"}},
        {"Right into an empty group does nothing",
         [](PanelHarness& h) {
             // Selecting ui opens its column although it has no rows, so the path grows to three.
             // Right then finds no row to enter and leaves the selection on ui.
             h.panel->path = {"team", "design"};
             h.panel->selectLibraryItem(G("ui"), QStringLiteral("design"), 2, {});
         },
         {Qt::Key_Right}, {"g:ui"}, QStringLiteral("design"), false, {"team", "design", "ui"}},
        {"Down moves one row and stops at the last",
         [](PanelHarness& h) { h.panel->selectLibraryItem(C("c"), kAll, 1, {}); }, {Qt::Key_Down, Qt::Key_Down}, {"c:d"},
         kAll, false, {kAll}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h;
        if (c.setUp)
            c.setUp(h);
        // Arrow keys count as handled even when they move nothing, such as Down on the last row.
        for (int key : c.keys)
            EXPECT_TRUE(h.key(key));
        EXPECT_EQ(h.selectionKeys(), c.selection);
        EXPECT_EQ(h.panel->activeColumn, c.active);
        EXPECT_EQ(h.panel->isAllEntryHighlighted, c.entryHighlighted);
        EXPECT_EQ(h.panel->path, c.path);
    }

    // The anchor stays on b, row 1, while the moving end goes to c and then to d, so two presses
    // select rows 1 to 3.
    PanelHarness h;
    h.panel->selectLibraryItem(C("b"), kAll, 1, {});
    h.key(Qt::Key_Down, Qt::ShiftModifier);
    h.key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(h.selectionKeys(), (QStringList{"c:b", "c:c", "c:d"}));
}

// Checks which keys the panel handles and which it leaves to others. A false answer means the key
// was not consumed.
TEST(LibraryPanelSelection, KeyOrder)
{
    PanelHarness h;
    h.panel->selectLibraryItem(G("team"), kRoot, 0, {});
    EXPECT_TRUE(h.key(Qt::Key_Return, Qt::NoModifier, true)); // a held Enter is swallowed …
    EXPECT_FALSE(h.panel->isRenameOpen()); // … and starts nothing
    EXPECT_TRUE(h.key(Qt::Key_Return));
    EXPECT_EQ(h.panel->renamingGroupId, QStringLiteral("team"));
    // Closes the rename so that the next Enter is judged on the selected entry alone.
    h.panel->commitGroupRename(true, true);

    h.panel->selectLibraryItem(C("a"), kAll, 1, {});
    EXPECT_TRUE(h.key(Qt::Key_Return));
    EXPECT_EQ(h.panel->editingContactId, QStringLiteral("a"));
    // The same entry can show in several columns, as a does in team and in the all-watermarks
    // column, so the id alone would not tell which row holds the editor.
    EXPECT_EQ(h.panel->editingColumn, LibraryColumn(kAll));
    h.panel->endContactTextEdit();

    // Undo and redo belong to the screen.
    EXPECT_FALSE(h.key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_FALSE(h.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(h.key(Qt::Key_Y, Qt::ControlModifier));

    // Select-all covers the active column, here the four entries.
    EXPECT_TRUE(h.key(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(h.selectionKeys(), (QStringList{"c:a", "c:b", "c:c", "c:d"}));
    EXPECT_TRUE(h.key(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(h.copied.size(), 4);

    // While an inline editor or an add box holds the focus, the panel's keys are the field's.
    h.panel->panelFocus.setHasFocus(false);
    for (int key : {Qt::Key_C, Qt::Key_V, Qt::Key_A})
        EXPECT_FALSE(h.key(key, Qt::ControlModifier));
    for (int key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Up, Qt::Key_Return})
        EXPECT_FALSE(h.key(key));
    // A refused Delete must not have asked for confirmation, and a refused paste must not have
    // read the clipboard; the false answers alone would not prove that.
    EXPECT_TRUE(h.confirmations.isEmpty());
    EXPECT_EQ(h.clipboardReads, 0);
}

// Each marquee takes the current selection as its base at the start, and every reported result is
// ordered against that base, not against the previous result.
TEST(LibraryPanelSelection, MarqueeResultsKeepAnOrder)
{
    PanelHarness h;
    h.panel->selectLibraryItem(C("c"), kAll, 1, {});
    h.panel->selectLibraryItem(C("a"), kAll, 1, {false, true}); // selection [c, a]

    h.panel->beginMarquee(kAll, false);
    // The rows arrive as d, b and are put into column order. The anchor goes to d, the last of
    // them, at row 3.
    h.panel->applyMarqueeResult(kAll, {C("d"), C("b")});
    EXPECT_EQ(h.selectionKeys(), (QStringList{"c:b", "c:d"})); // by column
    EXPECT_EQ(h.panel->anchorIndex, 3);

    h.panel->beginMarquee(kAll, true); // base [b, d]
    // What survives from the base comes first, here d, and the added rows follow in column order,
    // a then c. The anchor is c, at row 2.
    h.panel->applyMarqueeResult(kAll, {C("a"), C("d"), C("c")}); // b flipped off, a and c on
    EXPECT_EQ(h.selectionKeys(), (QStringList{"c:d", "c:a", "c:c"}));
    EXPECT_EQ(h.panel->anchorIndex, 2);

    h.panel->beginMarquee(kAll, false); // base [d, a, c]
    h.panel->applyMarqueeResult(kAll, {C("b")});
    // The result equals the base, so the base's order d, a, c returns. Plain column order would
    // give a, c, d, and Escape would then not restore what was there.
    h.panel->applyMarqueeResult(kAll, {C("d"), C("a"), C("c")}); // Escape reports the base again
    EXPECT_EQ(h.selectionKeys(), (QStringList{"c:d", "c:a", "c:c"}));

    // A marquee in another column starts from nothing and makes that column active and focused.
    EXPECT_TRUE(h.panel->marqueeBaseSelection(kRoot).isEmpty());
    // Even a toggling marquee ignores the old selection here, because those rows belong to another
    // column.
    h.panel->beginMarquee(kRoot, true);
    h.panel->applyMarqueeResult(kRoot, {G("loose")});
    EXPECT_EQ(h.selectionKeys(), QStringList{"g:loose"});
    EXPECT_EQ(h.panel->activeColumn, kRoot);
    EXPECT_EQ(h.panel->focusedColumn, kRoot);
    // Selecting loose by marquee does not open it, so the target stays the root and not the group.
    EXPECT_EQ(h.reportedTargets.last(), std::nullopt);
}

// Deleting b behind the panel's back leaves its ref in the selection b, c until the sync, which
// drops the ref without a row and keeps the other.
TEST(LibraryPanelSelection, ARebuildKeepsOnlyRowsOfTheActiveColumn)
{
    PanelHarness h;
    h.panel->selectLibraryItem(C("b"), kAll, 1, {});
    h.panel->selectLibraryItem(C("c"), kAll, 1, {false, true});
    data::deleteContactEverywhere(h.library, "b");
    h.panel->syncWithLibrary();
    EXPECT_EQ(h.selectionKeys(), QStringList{"c:c"});
}
