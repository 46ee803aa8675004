// The screen's layout as a function of its width, its regions and their keys, the read-only notice, input
// during an undo step, and the main window's close button.
#include "workspace_fixture.h"

#include "support/qt_printers.h"

#include "shell/window/main_window.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/screen/workspace_layout.h"
#include "workspace/workspace_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// The screen takes over the state that the workspace fixture made, so fixture.state is empty
// afterwards and a test must go through state(). Members are destroyed in reverse order of
// declaration: the screen goes first, while the store and dialogs held by the fixture still exist.
struct ScreenFixture {
    explicit ScreenFixture(std::shared_ptr<platform::InMemoryPreferencesStore> store = emptyWorkspaceStore())
        : fixture(std::move(store))
    {
        auto state = std::move(fixture.state);
        screen = std::make_unique<workspace::WorkspaceScreen>(std::move(state));
        screen->resize(1440, 900);
    }
    // The cast is unchecked. It holds because the object behind the screen's state is the one
    // moved out of the fixture in the constructor.
    TestWorkspaceState& state() { return static_cast<TestWorkspaceState&>(screen->state()); }
    // Returns when the restore has ended, so tests start from a settled workspace. The promise
    // goes into the coroutine as a parameter, which copies it into the coroutine's frame; the wait
    // then does not depend on the lambda object.
    void show()
    {
        screen->show();
        const SharedPromise<void> restored = state().workspaceRestore().ended();
        runTask([](SharedPromise<void> done) -> QCoro::Task<void> { co_await done; }(restored));
    }
    // Searches all descendants by object name and returns null when nothing matches, so a key that
    // might be missing needs a check before use.
    QWidget* find(const char* key) const { return screen->findChild<QWidget*>(QString::fromLatin1(key)); }

    WorkspaceFixture fixture;
    std::unique_ptr<workspace::WorkspaceScreen> screen;
};

// The shown widgets of `panel` whose box reaches past its left or right edge: cut off by the column beside.
QStringList widgetsPastTheSides(const QWidget* panel)
{
    QStringList past;
    for (const QWidget* child : panel->findChildren<QWidget*>()) {
        // Separate windows such as menus are not laid out inside the panel. isVisibleTo() asks
        // whether the child would show if the panel did, so the answer does not depend on the
        // panel's own visibility.
        if (child->isWindow() || !child->isVisibleTo(panel))
            continue;
        // A nested child's position is relative to its direct parent, so its origin is mapped into
        // the panel's coordinates before the comparison.
        const QRect box(child->mapTo(panel, QPoint()), child->size());
        // QRect::right() is the last pixel inside the box. In a panel 296 wide, a child filling it
        // ends at 295 and passes, while one ending at 296 is reported.
        if (box.left() < 0 || box.right() >= panel->width())
            past.append(child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                      : child->objectName());
    }
    return past;
}

} // namespace

TEST(WorkspaceLayout, ColumnsFollowTheWidth)
{
    // The four columns use up the whole width: 159.509 + 175.595 + 296 + 368.896 = 1000. The
    // overlay starts where the recipe column does, at 159.509 + 175.595 = 335.104.
    const workspace::WorkspaceColumnWidths columns = workspace::workspaceColumnWidths(1000);
    EXPECT_NEAR(columns.pdf, 159.509, 0.001);
    EXPECT_NEAR(columns.task, 175.595, 0.001);
    EXPECT_EQ(columns.recipe, 296);
    EXPECT_NEAR(columns.preview, 368.896, 0.001);
    EXPECT_NEAR(columns.overlayLeft, 335.104, 0.001);

    // The real layout works in whole pixels, so the fractional widths above have to be rounded
    // without leaving a gap or an overlap. The odd width 1441 is there for the same reason as the
    // even ones: the edges must meet wherever the fractions fall.
    for (const int width : {1180, 1000, 1441, 2560}) {
        SCOPED_TRACE(width);
        const workspace::WorkspaceLayout layout = workspace::buildWorkspaceLayout(QSize(width, 700));
        EXPECT_EQ(layout.pdfPanel.left(), 0);
        // right() is inclusive, so the neighbour that touches a panel starts at right() + 1.
        EXPECT_EQ(layout.taskPanel.left(), layout.pdfPanel.right() + 1);
        EXPECT_EQ(layout.recipePanel.left(), layout.taskPanel.right() + 1);
        EXPECT_EQ(layout.recipePanel.width(), 296);
        EXPECT_EQ(layout.previewPanel.left(), layout.recipePanel.right() + 1);
        EXPECT_EQ(layout.previewPanel.right(), width - 1);
        EXPECT_EQ(layout.libraryOverlay.left(), layout.recipePanel.left());
        EXPECT_EQ(layout.libraryOverlay.right(), width - 1);
        EXPECT_EQ(layout.libraryOverlay.bottom(), 700 - 1);
        // The strip kept clear for the bottom bar spans the preview column. With a height of 700
        // it begins at 654 and ends at 699, the last row.
        EXPECT_EQ(layout.bottomBarClearance,
                  QRect(layout.previewPanel.left(), 700 - 46, layout.previewPanel.width(), 46));
    }
}

TEST(WorkspaceScreen, EveryRegionHasOneWidgetWithItsKey)
{
    ScreenFixture screen;
    screen.show();
    for (const char* key : {"workspace-pdf-panel", "workspace-watermark-panel", "workspace-recipe-panel",
                            "workspace-preview-panel", "workspace-bottom-bar", "watermark-library-panel",
                            "workspace-top-bar"}) {
        SCOPED_TRACE(key);
        // Counting instead of finding the first match catches a second widget with the same key,
        // which would make a lookup by key ambiguous.
        EXPECT_EQ(screen.screen->findChildren<QWidget*>(QString::fromLatin1(key)).size(), 1);
    }
    QWidget* preview = screen.find("workspace-preview-panel");
    QWidget* bottomBar = screen.find("workspace-bottom-bar");
    EXPECT_TRUE(preview->isAncestorOf(bottomBar));
    // The point one row below the bar, mapped into the preview panel, must lie at the panel's
    // height. That means the bar sits flush with the bottom edge.
    EXPECT_EQ(bottomBar->mapTo(preview, QPoint(0, bottomBar->height())).y(), preview->height());
}

TEST(WorkspaceScreen, TheLeftPanelsFitTheirColumnsFromTheMinimumWindowWidthUp)
{
    ScreenFixture screen;
    screen.show();
    for (const int width : {1180, 1440, 2560}) {
        SCOPED_TRACE(width);
        screen.screen->resize(width, 900);
        // Resizing can leave layout requests in the event queue. They have to be handled before
        // the children are measured, or the old positions would be checked.
        QCoreApplication::processEvents();
        for (const char* key : {"workspace-pdf-panel", "workspace-watermark-panel", "workspace-recipe-panel"}) {
            SCOPED_TRACE(key);
            // Comparing with an empty list, not just asking whether it is empty, makes a failure
            // print the names of the widgets that stick out.
            EXPECT_EQ(widgetsPastTheSides(screen.find(key)), QStringList());
        }
    }
}

TEST(WorkspaceScreen, TheOverlayCoversRecipeAndPreviewButTheBottomBarAndTakesTheTopBar)
{
    ScreenFixture screen;
    screen.show();
    QWidget* overlay = screen.find("library-overlay");
    QWidget* preview = screen.find("workspace-preview-panel");
    QWidget* recipe = screen.find("workspace-recipe-panel");
    QWidget* topBar = screen.find("workspace-top-bar");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isVisible());
    // There is one top bar, and it changes parent: it belongs to the preview panel while the
    // overlay is closed and to the overlay while it is open. The same pointer is checked in both
    // places and again after closing.
    EXPECT_TRUE(preview->isAncestorOf(topBar));

    screen.state().libraryOverlay().setOpen(true);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->isAncestorOf(topBar));
    EXPECT_EQ(overlay->geometry().left(), recipe->geometry().left());
    // What a click at the row's last pixel line reaches: the overlay over the recipe column, the bottom
    // bar over the preview column.
    QWidget* row = overlay->parentWidget();
    const int bottom = row->height() - 1;
    const QWidget* overRecipe = row->childAt(recipe->geometry().center().x(), bottom);
    // childAt() returns the deepest widget at the point, so a descendant counts as well as the
    // widget itself.
    EXPECT_TRUE(overRecipe == overlay || overlay->isAncestorOf(overRecipe));
    const QWidget* overPreview = row->childAt(preview->geometry().center().x(), bottom);
    const QWidget* bottomBar = screen.find("workspace-bottom-bar");
    EXPECT_TRUE(overPreview == bottomBar || bottomBar->isAncestorOf(overPreview));
    // The library panel itself ends above the bottom bar.
    const QWidget* panel = screen.find("watermark-library-panel");
    // The panel's lower edge is measured in the row's coordinates, as the overlay reaches further
    // down than the panel inside it.
    EXPECT_EQ(panel->mapTo(row, QPoint(0, panel->height())).y(), row->height() - workspace::kBottomBarHeight);

    QTest::mouseClick(screen.find("watermark-library-close"), Qt::LeftButton);
    EXPECT_FALSE(screen.state().libraryOverlay().isOpen());
    EXPECT_TRUE(preview->isAncestorOf(topBar));
}

TEST(WorkspaceScreen, AReadOnlyWorkspaceSaysSoAbovePanels)
{
    ScreenFixture readable;
    readable.show();
    EXPECT_FALSE(readable.find("workspace-readonly-notice")->isVisible());

    // A lone brace is no complete JSON document, so the library cannot be restored and the
    // workspace becomes read-only.
    ScreenFixture damaged(std::make_shared<platform::InMemoryPreferencesStore>(
        QMap<QString, platform::PreferenceValue>{{data::kContactLibraryKey, QStringLiteral("{")}}));
    damaged.show();
    // The cast gives null both for a missing widget and for one that is not a label, so the
    // assertion below covers both.
    auto* notice = qobject_cast<QLabel*>(damaged.find("workspace-readonly-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("저장된 작업 공간을 불러오지 못해 이번 실행에서는 변경 내용을 저장할 수 없습니다."));
    // The notice takes room in the layout above the panels and does not float over them, so the
    // panels start below the screen's top edge.
    EXPECT_GT(damaged.find("workspace-pdf-panel")->mapTo(damaged.screen.get(), QPoint()).y(), 0);
}

TEST(WorkspaceScreen, KeysAreDroppedDuringAnUndoStep)
{
    ScreenFixture screen;
    // Writes that yield need the event loop to finish. This keeps the undo step below suspended
    // long enough to send a key in the middle of it.
    screen.fixture.store->setWritesYield(true);
    // The field is a child of the screen, which also owns it, so keys sent to it count as input
    // inside the workspace.
    auto* field = new QLineEdit(screen.screen.get());
    screen.show();
    auto& state = screen.state();
    // A library change has to be recorded first, because without a history entry there would be no
    // step to undo.
    state.task().replaceLibraryAndTask(data::ContactLibrary({contactOf(QStringLiteral("a"), QStringLiteral("Anna"))}, {}), state.document().taskContactIds());
    state.recordAndSaveLibrary();

    // The task starts running at the call and stops at its first real wait, so the step is already
    // in progress on the next line although nobody has awaited it yet.
    QCoro::Task<void> step = state.historyController().applyUndoRedo(false);
    ASSERT_TRUE(state.historyController().isApplyingUndoRedo());
    // sendEvent() delivers synchronously and does not take ownership, so one event on the stack
    // can be sent twice. The first delivery must be dropped, the second must type the letter.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(field, &typed);
    EXPECT_TRUE(field->text().isEmpty());
    runTask(std::move(step));
    EXPECT_FALSE(state.historyController().isApplyingUndoRedo());
    QApplication::sendEvent(field, &typed);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    // Waits for the pending save of the active preset, so that it does not run on while the screen
    // is being destroyed.
    runTask(state.historyController().whenActivePresetSaved());
}

TEST(MainWindow, TheCloseButtonIsReportedWhileInterceptedAndTheWindowStays)
{
    // Declared before the window, the listener outlives it, as the window keeps a plain pointer to
    // it.
    struct Listener : shell::WindowEventListener {
        QStringList events;
        void onWindowEvent(const QString& name) override { events.append(name); }
    } listener;
    // Closing the last window would otherwise ask the application to quit, which would disturb
    // tests that run later in the same process. The old value is put back at the end.
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    {
        shell::MainWindow window;
        window.addListener(&listener);
        // While closing is prevented, close() leaves the window visible and reports one "close"
        // event to the listener.
        window.setPreventClose(true);
        window.show();
        window.close();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(listener.events, QStringList{QStringLiteral("close")});
        window.setPreventClose(false);
        // With the interception lifted, destroyWindow() takes the window off the screen. The C++
        // object lives until the end of the block, so its size limit and title can still be read.
        runTask(window.destroyWindow());
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.minimumSize(), shell::kMainWindowMinimumSize);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("dorvalink"));
    }
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
}
