// What the library panel does with its selection: drops, removal, groups, the menu, the clipboard and the
// inline editors, without a display.
#include "library_panel_fixture.h"

#include "common/uuid.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "support/run_task.h"
#include "workspace/library/library_clipboard.h"

#include <QCoreApplication>
#include <QInputMethodEvent>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::workspace;
using namespace dorvalink::workspace::test;
using data::LibraryItemRef;
using dorvalink::test::runTask;

namespace {

// Short makers for text and group references, which keep the case tables below readable.
const auto C = LibraryItemRef::contact;
const auto G = LibraryItemRef::group;
const QString kAll = data::kAllContactsColumn;
// An empty column means the root. A column that is set holds either a group's id or kAll, which is
// why the tests compare with kAll before treating a column as a group.
const LibraryColumn kRoot;

// The id must name an existing group, since the result of find is used unchecked; membersOf has
// the same precondition. A test that expects a group to be gone asks groups.contains instead.
QStringList childrenOf(const data::ContactLibrary& library, const QString& id)
{
    return library.groups.find(id)->children.values();
}

QStringList membersOf(const data::ContactLibrary& library, const QString& id)
{
    return library.groups.find(id)->contacts.values();
}

QStringList rootIds(const data::ContactLibrary& library)
{
    QStringList ids;
    for (const data::ContactGroup& group : data::rootGroups(library))
        ids << group.id;
    return ids;
}

} // namespace

// Each row gives a payload with its origin column, a target and whether the drop copies. The
// origin matters as much as the target: a move takes the items out of the origin, if that is a
// place they can leave.
TEST(LibraryPanelDrops, AcceptanceAndEffectByOriginAndTarget)
{
    const struct Case {
        const char* name;
        data::LibraryDragPayload payload;
        LibraryColumn target;
        bool copy;
        bool accepted;
        // Left empty when the drop must change nothing, whether it is refused or accepted without
        // effect.
        std::function<void(const data::ContactLibrary&)> check;
    } cases[] = {
        {"a root group moved into another group leaves the root", {{G("loose")}, kRoot}, QStringLiteral("ui"), false,
         true,
         [](const data::ContactLibrary& l) {
             // loose is both a root group and a child of ops. Moving it from the root ends only
             // its place there, so ops still lists it.
             EXPECT_EQ(rootIds(l), QStringList{"team"});
             EXPECT_EQ(childrenOf(l, "ui"), QStringList{"loose"});
             EXPECT_EQ(childrenOf(l, "ops"), QStringList{"loose"});
         }},
        {"a root group copied stays at the root too", {{G("loose")}, kRoot}, QStringLiteral("ui"), true, true,
         [](const data::ContactLibrary& l) {
             EXPECT_EQ(rootIds(l), (QStringList{"team", "loose"}));
             EXPECT_EQ(childrenOf(l, "ui"), QStringList{"loose"});
         }},
        {"texts from the all-watermarks column are added and removed nowhere", {{C("b"), C("d")}, kAll},
         QStringLiteral("ui"), false, true,
         [](const data::ContactLibrary& l) {
             // The all-watermarks column is no membership that a move could end, so this move acts
             // like a copy: b joins ui and stays in design.
             EXPECT_EQ(membersOf(l, "ui"), (QStringList{"b", "d"}));
             EXPECT_EQ(membersOf(l, "design"), (QStringList{"b", "c"}));
         }},
        {"texts moved between groups leave their column", {{C("b")}, QStringLiteral("design")}, QStringLiteral("ops"),
         false, true,
         [](const data::ContactLibrary& l) {
             // b leaves design, where only c remains, and is appended after d in ops.
             EXPECT_EQ(membersOf(l, "design"), QStringList{"c"});
             EXPECT_EQ(membersOf(l, "ops"), (QStringList{"d", "b"}));
         }},
        {"texts copied between groups belong to both", {{C("b")}, QStringLiteral("design")}, QStringLiteral("ops"),
         true, true,
         [](const data::ContactLibrary& l) {
             EXPECT_EQ(membersOf(l, "design"), (QStringList{"b", "c"}));
             EXPECT_EQ(membersOf(l, "ops"), (QStringList{"d", "b"}));
         }},
        {"a group moved from its group to the root", {{G("ui")}, QStringLiteral("design")}, kRoot, false, true,
         [](const data::ContactLibrary& l) {
             // ui comes out between team and loose, so the root is not listed in order of arrival.
             EXPECT_TRUE(childrenOf(l, "design").isEmpty());
             EXPECT_EQ(rootIds(l), (QStringList{"team", "ui", "loose"}));
         }},
        {"a group onto itself is refused", {{G("design")}, QStringLiteral("team")}, QStringLiteral("design"), false,
         false, {}},
        {"a group onto its descendant is refused", {{G("team")}, kRoot}, QStringLiteral("ui"), false, false, {}},
        {"an entry onto the root is refused", {{G("ui"), C("a")}, QStringLiteral("design")}, kRoot, false, false, {}},
        {"nothing is dropped into the all-watermarks column", {{C("a")}, QStringLiteral("team")}, kAll, false, false,
         {}},
        {"back onto its own group column changes nothing", {{C("b"), G("ui")}, QStringLiteral("design")},
         QStringLiteral("design"), false, true, {}},
        {"back onto the root column changes nothing", {{G("loose")}, kRoot}, kRoot, false, true, {}},
    };
    for (const Case& c : cases) {
        // Only a real group has a row to drop on; the root and the all-watermarks column are asked
        // through the column test.
        SCOPED_TRACE(c.name);
        PanelHarness h;
        const bool accepted = c.target && *c.target != kAll ? h.panel->acceptsDropOnGroupRow(c.payload, *c.target)
                                                            : h.panel->acceptsDropOnColumn(c.payload, c.target);
        EXPECT_EQ(accepted, c.accepted);
        // Dropping on a group's row and dropping on its open column mean the same thing, so both
        // tests must agree.
        if (c.target && *c.target != kAll) {
            EXPECT_EQ(h.panel->acceptsDropOnColumn(c.payload, c.target), c.accepted);
        }
        // The drop is carried out even when it was refused above, so dropLibraryItems has to turn
        // it down by itself and not rely on the caller having asked first.
        h.panel->dropLibraryItems(c.payload, c.target, c.copy);
        if (c.check) {
            c.check(h.library);
            EXPECT_EQ(h.libraryChanges, 1); // one history step for the drop
        } else {
            EXPECT_EQ(h.library, panelLibrary());
            EXPECT_EQ(h.libraryChanges, 0); // nothing to record
        }
    }
}

TEST(LibraryPanelDrops, DragPayloadAndDoubleClickCarryTheSelectionWhenTheRowIsInIt)
{
    PanelHarness h;
    h.panel->selectLibraryItem(C("c"), kAll, 1, {});
    // The second flag adds to the selection instead of replacing it. The selection keeps the order
    // of the clicks, so the payload is c, a and not the library's a, c.
    h.panel->selectLibraryItem(C("a"), kAll, 1, {false, true});
    EXPECT_EQ(h.panel->dragPayloadForRow(C("a"), kAll), (data::LibraryDragPayload{{C("c"), C("a")}, kAll}));
    // b is outside the selection, so it is dragged alone. The selection itself is untouched:
    // adding row a to the task further down still carries both c and a.
    EXPECT_EQ(h.panel->dragPayloadForRow(C("b"), kAll), (data::LibraryDragPayload{{C("b")}, kAll}));
    // The same entry in another column is another row.
    EXPECT_EQ(h.panel->dragPayloadForRow(C("a"), QStringLiteral("team")),
              (data::LibraryDragPayload{{C("a")}, QStringLiteral("team")}));
    // Several items are shown as a count, a single one by its own text.
    EXPECT_EQ(h.panel->dragCardText({{C("c"), C("a")}, kAll}), QStringLiteral("2개 항목"));
    EXPECT_EQ(h.panel->dragCardText({{C("c")}, kAll}), QStringLiteral("Charlie"));

    // What is handed to the task has no origin column, although the row sits in one: adding to the
    // task moves nothing out of the library.
    h.panel->addRowToTask(C("a"), kAll);
    h.panel->addRowToTask(G("ops"), kRoot);
    ASSERT_EQ(h.addedToTask.size(), 2);
    EXPECT_EQ(h.addedToTask[0], (data::LibraryDragPayload{{C("c"), C("a")}, std::nullopt}));
    EXPECT_EQ(h.addedToTask[1], (data::LibraryDragPayload{{G("ops")}, std::nullopt}));
}

// The column of the selection decides what removal means: deletion everywhere in the
// all-watermarks column, deletion of the group itself at the root, and only the end of a
// membership inside a group.
TEST(LibraryPanelEdits, RemovalByColumnKind)
{
    const struct Case {
        const char* name;
        LibraryColumn column;
        QList<LibraryItemRef> selected;
        QString title;
        QString message;
        std::function<void(const PanelHarness&)> check;
    } cases[] = {
        {"all-watermarks: deleted everywhere, groups in the selection ignored", kAll, {C("a"), C("b")},
         QStringLiteral("워터마크 영구 삭제"),
         QStringLiteral("선택한 문구 2개를 라이브러리·모든 그룹·이번 작업에서 영구 삭제합니다. 계속할까요?"),
         [](const PanelHarness& h) {
             // Two of the four texts go. team loses a, its only text, and design loses b and keeps
             // c.
             EXPECT_EQ(h.library.contacts.size(), 2);
             EXPECT_TRUE(membersOf(h.library, "team").isEmpty());
             EXPECT_EQ(membersOf(h.library, "design"), QStringList{"c"});
         }},
        {"root: the group goes, its subgroups and texts stay", kRoot, {G("team")}, QStringLiteral("그룹 삭제"),
         QStringLiteral("선택한 그룹 1개를 삭제할까요?\n워터마크 문구는 유지됩니다. 하위 그룹도 삭제되지 않습니다."),
         [](const PanelHarness& h) {
             // With team gone no group holds design and ops any more, so they surface at the root
             // ahead of loose.
             EXPECT_FALSE(h.library.groups.contains("team"));
             EXPECT_EQ(rootIds(h.library), (QStringList{"design", "ops", "loose"}));
             EXPECT_EQ(h.library.contacts.size(), 4);
             // The open path team / design began at the deleted group, so nothing of it can stay
             // open, and neither a focused column nor a target group is left.
             EXPECT_TRUE(h.panel->path.isEmpty());
             EXPECT_EQ(h.panel->focusedColumn, std::nullopt);
             EXPECT_EQ(h.panel->targetGroupId(), std::nullopt);
         }},
        {"group: the items leave only this group", QStringLiteral("design"), {C("b"), G("ui")},
         QStringLiteral("그룹에서 제외"),
         QStringLiteral("선택한 항목 2개를 이 그룹에서 제외할까요?\n워터마크 문구와 다른 그룹 소속은 유지됩니다."),
         [](const PanelHarness& h) {
             // Of design's b and c only c remains. ui loses its place in design but still exists,
             // and no text is deleted.
             EXPECT_EQ(membersOf(h.library, "design"), QStringList{"c"});
             EXPECT_TRUE(childrenOf(h.library, "design").isEmpty());
             EXPECT_TRUE(h.library.groups.contains("ui"));
             EXPECT_EQ(h.library.contacts.size(), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs twice. A declined question must still have been asked with the same
        // words, yet leave the library equal to a fresh one and record no change.
        for (const bool confirm : {false, true}) {
            PanelHarness h;
            h.confirmAnswer = confirm;
            h.panel->path = {"team", "design"};
            // The marquee sets a whole selection in one go: beginMarquee names the column and
            // applyMarqueeResult gives the set of rows. A set has no order, which is harmless here
            // because the messages only state how many items there are.
            h.panel->beginMarquee(c.column, false);
            h.panel->applyMarqueeResult(c.column, QSet<LibraryItemRef>(c.selected.cbegin(), c.selected.cend()));
            runTask(h.panel->removeSelectedLibraryItems());
            ASSERT_EQ(h.confirmations.size(), 1);
            EXPECT_EQ(h.confirmations[0].first, c.title);
            EXPECT_EQ(h.confirmations[0].second, c.message);
            if (!confirm) {
                EXPECT_EQ(h.library, panelLibrary());
                EXPECT_EQ(h.libraryChanges, 0);
                continue;
            }
            c.check(h);
            EXPECT_TRUE(h.panel->selection.isEmpty());
            EXPECT_EQ(h.libraryChanges, 1);
        }
    }

    PanelHarness groupsOnly;
    groupsOnly.panel->beginMarquee(kAll, false);
    groupsOnly.panel->applyMarqueeResult(kAll, {G("team")});
    runTask(groupsOnly.panel->removeSelectedLibraryItems());
    EXPECT_TRUE(groupsOnly.confirmations.isEmpty()); // no entries among the selection: nothing to ask

    PanelHarness chip; // the remove button of a row selects that row alone first
    chip.panel->selectLibraryItem(C("a"), kAll, 1, {});
    runTask(chip.panel->removeRow(C("d"), QStringLiteral("ops")));
    EXPECT_TRUE(membersOf(chip.library, "ops").isEmpty());
    // d left ops without being deleted, and a, selected before in the all-watermarks column, was
    // not removed in its place, so all four texts are still there.
    EXPECT_EQ(chip.library.contacts.size(), 4);
}

TEST(LibraryPanelEdits, NewGroupWithAndWithoutATarget)
{
    // A fixed id lets the test look the new group up by name. Each block below makes one group in
    // a library of its own, so the repeated id never clashes.
    ScopedUuidGenerator ids([] { return QStringLiteral("new-group"); });
    {
        PanelHarness h;
        h.panel->selectLibraryItem(G("team"), kRoot, 0, {}); // focuses team's column
        h.panel->createLibraryGroup();
        EXPECT_EQ(childrenOf(h.library, "team"), (QStringList{"design", "ops", "new-group"}));
        // The group is stored under the default name before any name is typed, so leaving the
        // rename with Escape has nothing to take back.
        EXPECT_EQ(h.library.groups.find("new-group")->name, QStringLiteral("새 그룹"));
        // The new group opens as the next column after its parent and is selected there, ready to
        // be renamed in team's column.
        EXPECT_EQ(h.panel->path, (QStringList{"team", "new-group"}));
        EXPECT_EQ(h.selectionKeys(), QStringList{"g:new-group"});
        EXPECT_EQ(h.panel->renamingGroupId, QStringLiteral("new-group"));
        EXPECT_EQ(h.panel->renamingColumn, LibraryColumn(QStringLiteral("team")));
        EXPECT_EQ(h.panel->renameController.text(), QString()); // empty, with the default name as hint
        EXPECT_EQ(h.libraryChanges, 1);
        h.panel->commitGroupRename(true, true); // Escape keeps the name it was made with
        EXPECT_EQ(h.library.groups.find("new-group")->name, QStringLiteral("새 그룹"));
    }
    {
        PanelHarness h;
        h.panel->tapColumnBackground(kRoot);
        h.panel->createLibraryGroup();
        // The new group is listed at the root although its topLevel flag is off: being held by no
        // group is enough. The flag matters for a group like loose, which is at the root and
        // inside ops at once.
        EXPECT_FALSE(h.library.groups.find("new-group")->topLevel);
        EXPECT_EQ(rootIds(h.library), (QStringList{"team", "loose", "new-group"}));
        EXPECT_EQ(h.panel->path, QStringList{"new-group"});
    }
}

TEST(LibraryPanelEdits, RenameStoresTheTrimmedNameOrTheLanguagesDefault)
{
    const struct Case {
        const char* name;
        QLocale locale;
        // Nothing typed counts the same as spaces only, including the wide U+3000 space: both
        // store the default name.
        QString typed;
        QString stored;
    } cases[] = {
        {"trimmed", QLocale(QLocale::Korean), QStringLiteral("  팀 A \n"), QStringLiteral("팀 A")},
        {"spaces in Korean", QLocale(QLocale::Korean), QStringLiteral(" \u3000 "), QStringLiteral("새 그룹")},
        {"spaces in English", QLocale(QLocale::English), QStringLiteral("  "), QStringLiteral("New group")},
        {"spaces in Japanese", QLocale(QLocale::Japanese), QString(), QStringLiteral("新しいグループ")},
        {"spaces in Traditional Chinese", QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan),
         QString(), QStringLiteral("新群組")},
        {"spaces in Simplified Chinese", QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China),
         QString(), QStringLiteral("新分组")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of these three matters. The locale must exist before the scope that makes it
        // the current service, and the harness comes last, so the panel finds this language while
        // it lives and is destroyed before the service goes.
        shell::LocaleController locale;
        locale.setLocale(c.locale);
        shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
        PanelHarness h;
        h.panel->selectLibraryItem(G("team"), kRoot, 0, {});
        h.panel->renameSelectedGroup();
        // The editor starts from the stored name, so the typed text below replaces "Team" rather
        // than filling an empty field.
        EXPECT_EQ(h.panel->renameController.text(), QStringLiteral("Team"));
        h.panel->renameController.setText(c.typed);
        h.panel->commitGroupRename();
        EXPECT_EQ(h.library.groups.find("team")->name, c.stored);
        EXPECT_FALSE(h.panel->isRenameOpen());
        // Falling back to the default name is a change like any other and is recorded once.
        EXPECT_EQ(h.libraryChanges, 1);
    }
}

TEST(LibraryPanelEdits, GroupDialogListsOnlyGroupsThatTakeTheWholeSelectionWithTheirPaths)
{
    PanelHarness h;
    h.panel->path = {"team"};
    h.panel->beginMarquee(QStringLiteral("team"), false);
    h.panel->applyMarqueeResult(QStringLiteral("team"), {G("design"), C("a")});
    // The answer is set beforehand, because the dialog is asked and answered inside the task that
    // runTask drives to its end.
    h.groupChoice = QStringLiteral("ops");
    runTask(h.panel->chooseGroupForSelection());
    ASSERT_EQ(h.groupDialogs.size(), 1);
    // Not design itself nor ui below it; team already holds both, which changes nothing.
    EXPECT_EQ(h.groupDialogs[0], (QList<LibraryGroupChoice>{
                                     {"team", "Team"}, {"ops", "Team / Ops"}, {"loose", "Team / Ops / Loose"}}));
    // Choosing a group adds to it and takes nothing away: design comes after loose, a comes after
    // d, and both also stay in team. Two kinds of item still make a single change.
    EXPECT_EQ(childrenOf(h.library, "ops"), (QStringList{"loose", "design"}));
    EXPECT_EQ(membersOf(h.library, "ops"), (QStringList{"d", "a"}));
    EXPECT_EQ(childrenOf(h.library, "team"), (QStringList{"design", "ops"})); // other memberships stay
    EXPECT_EQ(h.libraryChanges, 1);
}

// The clipboard carries the prefix followed by a JSON array of ids, each marked as group or text.
// One entry that cannot be added, or content that does not parse, leaves the group as it was.
TEST(LibraryPanelEdits, PasteAddsAllOrNothing)
{
    const QString prefix = kLibraryClipboardPrefix;
    const struct Case {
        const char* name;
        std::optional<QString> clipboard;
        QStringList members;
        QStringList children;
    } cases[] = {
        {"copied memberships", prefix + R"([{"id":"a","group":false},{"id":"loose","group":true}])", {"a"}, {"loose"}},
        {"one unknown id adds nothing", prefix + R"([{"id":"a","group":false},{"id":"zz","group":false}])", {}, {}},
        {"a group into its own ancestor adds nothing", prefix + R"([{"id":"team","group":true}])", {}, {}},
        {"no prefix", R"([{"id":"a","group":false}])", {}, {}},
        {"broken JSON", prefix + R"([{"id":"a")", {}, {}},
        {"wrong types", prefix + R"({"id":"a"})", {}, {}},
        {"an empty clipboard", std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h;
        // ui lies below design, which lies below team, so pasting team into ui would make team its
        // own descendant. That is the ancestor case in the table.
        h.panel->path = {"team", "design", "ui"};
        h.panel->tapColumnBackground(QStringLiteral("ui"));
        h.clipboard = c.clipboard;
        EXPECT_TRUE(h.key(Qt::Key_V, Qt::ControlModifier));
        // The key press only starts the paste; the events processed here let it finish before the
        // library is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(membersOf(h.library, "ui"), c.members);
        EXPECT_EQ(childrenOf(h.library, "ui"), c.children);
        // Only the first case adds anything, and it adds a text and a group together, so one
        // change is expected there and none elsewhere.
        EXPECT_EQ(h.libraryChanges, c.members.isEmpty() ? 0 : 1);
    }

    PanelHarness noTarget; // the all-watermarks column is no group: the clipboard is not even read
    noTarget.clipboard = prefix + R"([{"id":"a","group":false}])";
    noTarget.panel->tapColumnBackground(kAll);
    runTask(noTarget.panel->pasteLibraryItems());
    EXPECT_EQ(noTarget.clipboardReads, 0);
}

TEST(LibraryPanelEdits, ContextMenuEntriesFollowTheSelection)
{
    // Disabled entries stay in the menu's list with their flag off, so they are filtered out here;
    // the values keep the menu's order.
    const auto enabledValues = [](const QList<LibraryMenuEntry>& entries) {
        QStringList values;
        for (const LibraryMenuEntry& entry : entries) {
            if (entry.enabled)
                values << entry.value;
        }
        return values;
    };
    // The value "remove" is the same for every column; only its label tells the user which kind of
    // removal will follow.
    const auto removeLabel = [](const QList<LibraryMenuEntry>& entries) {
        for (const LibraryMenuEntry& entry : entries) {
            if (entry.value == QLatin1String("remove"))
                return entry.label;
        }
        return QString();
    };

    PanelHarness h;
    // With nothing selected, making a new group is the only action that makes sense.
    EXPECT_EQ(enabledValues(h.panel->contextMenuEntries()), QStringList{"new"});
    h.panel->selectLibraryItem(C("a"), kAll, 1, {});
    // A text can be edited but not renamed, and pasting is off because the all-watermarks column
    // is no group to paste into.
    EXPECT_EQ(enabledValues(h.panel->contextMenuEntries()), (QStringList{"task", "assign", "copy", "new", "remove", "edit"}));
    EXPECT_EQ(removeLabel(h.panel->contextMenuEntries()), QStringLiteral("영구 삭제…"));
    h.panel->selectLibraryItem(G("team"), kRoot, 0, {});
    // Selecting team at the root also makes it the target group, so paste becomes available, and
    // rename takes the place of edit.
    EXPECT_EQ(enabledValues(h.panel->contextMenuEntries()),
              (QStringList{"task", "assign", "copy", "paste", "new", "rename", "remove"}));
    EXPECT_EQ(removeLabel(h.panel->contextMenuEntries()), QStringLiteral("그룹 삭제…"));
    h.panel->selectLibraryItem(C("a"), QStringLiteral("team"), 1, {});
    EXPECT_EQ(removeLabel(h.panel->contextMenuEntries()), QStringLiteral("이 그룹에서 제외…"));
    // Dividers are entries of their own and count in the positions.
    EXPECT_EQ(h.panel->contextMenuEntries().at(4).isDivider(), true);

    // A right click on an unselected row selects it first; the chosen entry then runs.
    h.menuChoice = QStringLiteral("task");
    runTask(h.panel->rightClickRow(C("d"), kAll, 1, {}, QPoint(10, 10)));
    // The click landed outside the selection of a in team, so d replaced it, and the chosen "task"
    // entry then acted on d alone.
    EXPECT_EQ(h.selectionKeys(), QStringList{"c:d"});
    ASSERT_EQ(h.addedToTask.size(), 1);
    EXPECT_EQ(h.addedToTask[0], (data::LibraryDragPayload{{C("d")}, std::nullopt}));

    // On a column's empty area the selection stays and only the focused column moves.
    h.menuChoice.reset();
    runTask(h.panel->rightClickColumn(QStringLiteral("ops"), QPoint(10, 10)));
    EXPECT_EQ(h.selectionKeys(), QStringList{"c:d"});
    EXPECT_EQ(h.panel->targetGroupId(), QStringLiteral("ops"));

    // A disabled entry never runs, whatever the menu reports.
    h.menuChoice = QStringLiteral("rename");
    // The selection is still the text d, for which rename is disabled, yet the menu reports rename
    // as chosen. The choice has to be checked against the entry's state again.
    runTask(h.panel->showLibraryContextMenu(QPoint()));
    EXPECT_FALSE(h.panel->isRenameOpen());
}

TEST(LibraryPanelEdits, AReadOnlyWorkspaceRefusesEveryEdit)
{
    PanelHarness h;
    h.writable = false;
    // Selecting is no edit: it works in a read-only workspace and is not counted as a refusal.
    h.panel->selectLibraryItem(C("a"), kAll, 1, {});
    h.panel->dropLibraryItems({{C("a")}, kAll}, QStringLiteral("ui"), false);
    runTask(h.panel->removeSelectedLibraryItems());
    h.panel->createLibraryGroup();
    h.panel->assignItemsToGroup({C("a")}, QStringLiteral("ui"));
    h.key(Qt::Key_Return);
    EXPECT_EQ(h.library, panelLibrary());
    EXPECT_FALSE(h.panel->isTextEditOpen());
    EXPECT_EQ(h.libraryChanges, 0);
    // The removal is refused before its question is asked, so nobody confirms something that
    // cannot happen.
    EXPECT_TRUE(h.confirmations.isEmpty());
    // One refusal for each attempt: the drop, the removal, the new group, the assignment, and
    // Return, which would have opened the text editor.
    EXPECT_EQ(h.readOnlyRefusals, 5);
}

TEST(LibraryPanelEdits, AnEditEndsWithPathAndSelectionOfWhatStillExists)
{
    PanelHarness h;
    // The path is rebuilt from the last open group through its first parents.
    h.panel->path = {"loose"};
    // Only the last open group is trusted. loose is held by ops and ops by team, so the path
    // ["loose"] grows to team / ops / loose, although loose is a root group too.
    h.panel->libraryPanelChanged();
    EXPECT_EQ(h.panel->path, (QStringList{"team", "ops", "loose"}));
    EXPECT_EQ(h.panel->focusedColumn, LibraryColumn(QStringLiteral("loose")));

    h.panel->path = {"team", "design"};
    h.panel->selectLibraryItem(C("b"), QStringLiteral("design"), 2, {});
    // The open group and the selected text are taken out without the panel's help, as a change
    // from elsewhere would do it.
    h.library.groups.remove("design");
    data::deleteContactEverywhere(h.library, "b");
    h.panel->libraryPanelChanged();
    // The path is cut back to the last group that still exists, the selection of the vanished b is
    // emptied, and team is reported as the new target so that listeners do not keep design.
    EXPECT_EQ(h.panel->path, QStringList{"team"});
    EXPECT_TRUE(h.panel->selection.isEmpty());
    EXPECT_EQ(h.reportedTargets.last(), QStringLiteral("team"));
}

TEST(LibraryPanelTextEdit, ValidTextsAreTrimmedAndStoredInvalidOnesKeepTheEditorOpen)
{
    // This character lies outside the basic plane and takes two UTF-16 units in a QString, but it
    // is one code point. 9,999 letters plus this one are 10,000 code points and 10,001 units, so a
    // limit that used size() would wrongly refuse the first case.
    const QString astral = QStringLiteral("\U0001F600");
    const struct Case {
        const char* name;
        QString typed;
        std::optional<QString> stored;
    } cases[] = {
        {"10,000 code points with astral characters", QString(9'999, 'a') + astral, QString(9'999, 'a') + astral},
        {"10,001 code points", QString(10'000, 'a') + astral, std::nullopt},
        {"spaces only", QStringLiteral(" \n\t "), std::nullopt},
        {"outer space trimmed, inner breaks kept", QStringLiteral("\n  대외비\n홍길동  \n"),
         QStringLiteral("대외비\n홍길동")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h;
        h.panel->selectLibraryItem(C("b"), kAll, 1, {});
        // Return on a selected text opens its editor, filled with the stored text.
        h.key(Qt::Key_Return);
        EXPECT_EQ(h.panel->textEditController.text(), QStringLiteral("Bravo"));
        h.panel->textEditController.setText(c.typed);
        h.panel->commitContactTextEdit();
        if (c.stored) {
            EXPECT_EQ(data::findContactById(h.library, "b")->watermarkText, *c.stored);
            EXPECT_FALSE(h.panel->isTextEditOpen());
            EXPECT_EQ(h.libraryChanges, 1);
        } else {
            // A refused text is neither cut nor dropped: the editor stays open with the message,
            // so what was typed can still be corrected.
            EXPECT_EQ(h.panel->textEditError, QStringLiteral("문구는 1~10,000자로 입력해주세요."));
            EXPECT_TRUE(h.panel->isTextEditOpen());
            EXPECT_FALSE(h.panel->flushLibraryPanelEdits()); // holds undo and export back
            EXPECT_EQ(h.library, panelLibrary());
        }
    }
}

TEST(LibraryPanelTextEdit, CompositionHoldsCommitsBackInBothOrders)
{
    // The end of a composition and the loss of focus can arrive in either order, and both must
    // store the finished text exactly once.
    for (const bool commitBeforeFocusLoss : {false, true}) {
        SCOPED_TRACE(commitBeforeFocusLoss ? "commit, then focus loss" : "focus loss, then commit");
        PanelHarness h;
        h.panel->selectLibraryItem(C("b"), kAll, 1, {});
        h.key(Qt::Key_Return);
        // The test sets the focus state by hand, since there is no display to give a widget real
        // focus.
        h.panel->textEditFocus.setHasFocus(true);
        h.panel->textEditController.setValue(QStringLiteral("대외"), {2, 2}, {2, 3}); // "비" is composing
        h.panel->commitContactTextEdit(); // Enter while composing
        EXPECT_TRUE(h.panel->isTextEditOpen());
        // The half-composed text cannot be stored yet, so undo and export have to wait as they do
        // for an invalid one.
        EXPECT_FALSE(h.panel->flushLibraryPanelEdits());

        if (commitBeforeFocusLoss) {
            // The empty last range ends the composition; from here on the text counts as finished
            // and may be committed.
            h.panel->textEditController.setValue(QStringLiteral("대외비"), {3, 3}, {});
            h.panel->textEditFocus.setHasFocus(false);
        } else {
            h.panel->textEditFocus.setHasFocus(false);
            QCoreApplication::processEvents();
            EXPECT_TRUE(h.panel->isTextEditOpen()); // still composing: the commit waits
            h.panel->textEditController.setValue(QStringLiteral("대외비"), {3, 3}, {});
        }
        // The commit that follows a focus loss runs from the event queue, so the editor is checked
        // only after the events have been processed.
        QCoreApplication::processEvents();
        EXPECT_FALSE(h.panel->isTextEditOpen());
        EXPECT_EQ(data::findContactById(h.library, "b")->watermarkText, QStringLiteral("대외비"));
        // Enter and the focus loss both asked for a commit, but only one was carried out.
        EXPECT_EQ(h.libraryChanges, 1);
    }
}

TEST(LibraryPanelTextEdit, GroupRenameWaitsForTheCompositionAndClosesWhenItsGroupIsGone)
{
    PanelHarness h;
    h.panel->selectLibraryItem(G("ops"), QStringLiteral("team"), 1, {});
    h.panel->renameSelectedGroup();
    h.panel->renameFocus.setHasFocus(true);
    // Group names go through the same composition rules as texts: until the last range is empty,
    // neither Enter nor a focus loss may store the name.
    h.panel->renameController.setValue(QStringLiteral("운"), {1, 1}, {1, 2});
    h.panel->commitGroupRename(); // Enter while composing: nothing
    EXPECT_TRUE(h.panel->isRenameOpen());
    h.panel->renameFocus.setHasFocus(false); // a focus loss while composing waits …
    EXPECT_TRUE(h.panel->isRenameOpen());
    h.panel->renameController.setValue(QStringLiteral("운영"), {2, 2}, {});
    QCoreApplication::processEvents(); // … and commits once the composition has ended
    EXPECT_FALSE(h.panel->isRenameOpen());
    EXPECT_EQ(h.library.groups.find("ops")->name, QStringLiteral("운영"));

    h.panel->selectLibraryItem(G("ui"), QStringLiteral("design"), 2, {});
    h.panel->renameSelectedGroup();
    // The group disappears while its rename is open, so there is no longer anything to store the
    // name in. The flush must report success, or an editor without a group would hold undo and
    // export back for good.
    h.library.groups.remove("ui");
    EXPECT_TRUE(h.panel->flushLibraryPanelEdits()); // the editor of a vanished group closes
    EXPECT_FALSE(h.panel->isRenameOpen());
}
