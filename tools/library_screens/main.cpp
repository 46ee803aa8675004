// Screenshots of the library overlay on a virtual X screen, in the five UI languages: a chain of open groups,
// a multi-selection, a row editor showing its error, a group's name field, the context menu, the card a
// drag carries and the "Add to group" dialog. Run it through tools/library_screens.sh (Xvfb); usage:
// library_screens <output folder>

#include "data/contact_library_storage.h"
#include "data/workspace_preference_keys.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/route_stack.h"
#include "shell/kit/text_size.h"
#include "shell/window/main_window.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/library/library_column_list.h"
#include "workspace/library/library_column_view.h"
#include "workspace/library/library_row_widget.h"
#include "workspace/library/watermark_library_panel.h"
#include "workspace/services/widget_workspace_dialogs.h"
#include "workspace/workspace_screen.h"

#include "../screen_shots.h"
#include "../shot_workspace.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>

#include <cstdio>

using namespace dorvalink;
using tools::grab;
using tools::pause;
using data::LibraryItemRef;
using workspace::WatermarkLibraryPanel;
using workspace::WatermarkLibraryPanelState;

namespace {

// The one text goes into three text fields in a row, so the entries differ in wording only from
// each other. Groups refer to an entry by its id alone.
data::WatermarkContact entry(const QString& id, const QString& text)
{
    return {id, text, text, text, QString(), true, true};
}

// Teams nested three deep, a top-level group that is also a child, texts with several lines.
data::ContactLibrary sampleLibrary()
{
    // c1 sits in g-sales and g-seoul, c5 in g-domestic and g-seoul, so an id does not say which
    // row is meant; the selection calls below therefore also pass the column. They use these ids
    // literally, so renaming one here means renaming it there.
    return data::ContactLibrary(
        {entry("c1", QStringLiteral("홍길동 님")), entry("c2", QStringLiteral("Anna Kim")),
         entry("c3", QStringLiteral("영업팀 이준호 님\n대외비 · 배포 금지")), entry("c4", QStringLiteral("CONFIDENTIAL")),
         entry("c5", QStringLiteral("김민지 님")), entry("c6", QStringLiteral("Partner review copy")),
         entry("c7", QStringLiteral("사내 교육용"))},
        {
            data::ContactGroup("g-sales", QStringLiteral("영업본부"), true, {"c1"}, {"g-domestic", "g-partners"}),
            data::ContactGroup("g-domestic", QStringLiteral("국내 영업팀"), false, {"c3", "c5"}, {"g-seoul"}),
            data::ContactGroup("g-seoul", QStringLiteral("서울 지점"), false, {"c1", "c5"}),
            data::ContactGroup("g-partners", QStringLiteral("Partners"), true, {"c2", "c6"}),
            data::ContactGroup("g-legal", QStringLiteral("법무 검토"), true, {"c4", "c7"}),
        });
}

// Tag and folder are taken by value because this is a coroutine: a reference could dangle once the
// first co_await has suspended it.
QCoro::Task<bool> shootLanguage(QString tag, QDir out)
{
    // The locale is set and in scope before any widget is built, so the window is created in the
    // right language. The scope keeps a pointer to the locale and is declared after it, so it is
    // destroyed first.
    shell::LocaleController locale;
    locale.setLocale(QLocale(tag));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::refreshTextSizes();

    shell::MainWindow window;
    const data::ContactLibrary library = sampleLibrary();
    auto store = std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText(library, {"c1", "c2"})},
        {data::kSamplesInitializedKey, true}});
    workspace::WorkspaceScreen* screen =
        tools::showShotWorkspace(window, store, std::make_shared<workspace::WidgetWorkspaceDialogs>(&window));
    // The library reaches the screen as stored text, so the ids used below can be selected only
    // after the restore has ended.
    const SharedPromise<void> restored = screen->state().workspaceRestore().ended();
    co_await restored;
    screen->state().libraryOverlay().setOpen(true);
    co_await pause(300);
    auto* panel = screen->findChild<WatermarkLibraryPanel*>();
    if (panel == nullptr) {
        std::fprintf(stderr, "the overlay shows no library panel\n");
        co_return false;
    }
    WatermarkLibraryPanelState& state = panel->state();
    // The name and the language tag fill the file name: "menu" with tag "ko" gives
    // library-menu-ko.png.
    const auto shot = [&](const char* name) {
        return grab(window, out.filePath(QStringLiteral("library-%1-%2.png").arg(QLatin1String(name), tag)));
    };

    // A failed grab turns this false for good, but the later scenes are still taken.
    bool saved = true;
    // Each call gives the item, the group whose column lists it and the column's index. g-sales
    // has no parent and sits in column 0, g-domestic is in its column 1, g-seoul in column 2; a
    // row must be selected after the one that opens its column.
    state.selectLibraryItem(LibraryItemRef::group("g-sales"), std::nullopt, 0, {});
    state.selectLibraryItem(LibraryItemRef::group("g-domestic"), QStringLiteral("g-sales"), 1, {});
    state.selectLibraryItem(LibraryItemRef::group("g-seoul"), QStringLiteral("g-domestic"), 2, {});
    co_await pause(250);
    saved &= shot("group-chain");

    state.tapAllEntry();
    const QString all = data::kAllContactsColumn;
    state.selectLibraryItem(LibraryItemRef::contact("c2"), all, 1, {});
    // The second flag adds the row to the selection; the empty braces used for c2 start a new one.
    // The result is c2, c3 and c6 together.
    state.selectLibraryItem(LibraryItemRef::contact("c3"), all, 1, {false, true});
    state.selectLibraryItem(LibraryItemRef::contact("c6"), all, 1, {false, true});
    co_await pause(250);
    saved &= shot("multi-selection");

    state.selectLibraryItem(LibraryItemRef::contact("c3"), all, 1, {});
    // The lookup is dereferenced at once, so c3 has to stay in sampleLibrary().
    state.startContactTextEdit(*state.findContact("c3"), all);
    co_await pause(100);
    // Three spaces count as no text, so the commit is refused and the editor stays open with its
    // error. That is why the edit is ended explicitly after the shot.
    state.textEditController.setText(QStringLiteral("   "));
    state.commitContactTextEdit();
    co_await pause(250);
    saved &= shot("row-editor-error");
    state.endContactTextEdit();

    state.selectLibraryItem(LibraryItemRef::group("g-partners"), std::nullopt, 0, {});
    // The rename acts on the selected group, so the selection comes first.
    state.renameSelectedGroup();
    co_await pause(250);
    saved &= shot("rename");
    state.commitGroupRename(true, true);

    state.selectLibraryItem(LibraryItemRef::contact("c2"), QStringLiteral("g-partners"), 1, {});
    co_await pause(100);
    workspace::LibraryColumnList* partners = panel->columnView(QStringLiteral("g-partners"))->list();
    const QWidget* clicked = partners->rowWidgetFor(LibraryItemRef::contact("c2"));
    // The menu opens at the middle of the c2 row, or at a fixed point of the panel when that row
    // has no widget. The point is global and is used again to place the drag card.
    const QPoint menuAt = clicked ? clicked->mapToGlobal(clicked->rect().center()) : panel->mapToGlobal(QPoint(420, 160));
    // The task lasts as long as the menu is open, so it runs detached; awaiting it here would
    // never reach the shot.
    state.runDetached(state.showLibraryContextMenu(menuAt));
    co_await pause(300);
    saved &= shot("menu");
    if (auto* menu = QApplication::activePopupWidget())
        menu->close();
    co_await pause(100);

    // c6 joins c2 in the selection, so the payload is asked for at a row that belongs to a
    // selection of two.
    state.selectLibraryItem(LibraryItemRef::contact("c6"), QStringLiteral("g-partners"), 1, {false, true});
    const data::LibraryDragPayload payload = state.dragPayloadForRow(LibraryItemRef::contact("c2"), QStringLiteral("g-partners"));
    // The marked rows are remembered so that the mark can be taken off again; an item without a
    // row in this column is skipped.
    QList<workspace::LibraryRowWidget*> dragged;
    for (const LibraryItemRef& item : payload.items) {
        if (workspace::LibraryRowWidget* row = partners->rowWidgetFor(item)) {
            row->setDragSource(true);
            dragged.append(row);
        }
    }
    // No real drag runs: a label stands in for the card under the pointer.
    auto* card = new QLabel(panel);
    card->setPixmap(panel->dragCard(payload, QSize(180, 34)));
    card->adjustSize();
    // With the fallback point (420, 160) the card lands at (540, 250) in the panel.
    card->move(panel->mapFromGlobal(menuAt) + QPoint(120, 90));
    // A child added to a parent that is already visible stays hidden until it is shown.
    card->show();
    co_await pause(250);
    saved &= shot("drag-card");
    delete card;
    for (workspace::LibraryRowWidget* row : dragged)
        row->setDragSource(false);

    // A plain selection drops c6, so the dialog opens for c2 alone.
    state.selectLibraryItem(LibraryItemRef::contact("c2"), QStringLiteral("g-partners"), 1, {});
    state.runDetached(state.chooseGroupForSelection());
    co_await pause(300);
    saved &= shot("add-to-group");
    // Closing without a value ends the dialog with no group chosen. The cast gives null when the
    // current route is another kind, and then nothing is closed.
    if (auto* route = qobject_cast<shell::AppDialogRoute*>(shell::RouteStack::instance().current()))
        route->closeWith(std::nullopt);
    // The detached task gets time to finish before the window and its state are destroyed with
    // this coroutine.
    co_await pause(100);
    co_return saved;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::shootInEachLanguage(argc, argv, "library_screens", shootLanguage);
}
