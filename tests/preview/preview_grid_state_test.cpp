// The grid's operations on the screen state: its keys, its layout's effect on the loop, the cells in view
// and the status line.

#include "held_preview_service.h"

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "workspace/document/workspace_document.h"
#include "workspace/preview/export_status_line.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// A grid this wide lays its cells out in two columns of 480 px rows.
constexpr double kTwoColumnWidth = 654;

// Calls the state's key handler directly with a modifier-free key press and returns whether it was
// handled. No widget delivers the event, so each test sets the panel's focus in the state itself.
// `repeat` marks the press as coming from a key that is held down.
bool press(workspace::WorkspaceScreenState& state, int key, bool repeat = false)
{
    const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    return state.handlePreviewGridKey(event);
}

} // namespace

// Five PDFs in two columns give the rows 0 1, 2 3 and 4. Up and Down move by the column count and
// stop at the ends of the list: Down from 3 would reach 5 and ends on 4, Up from 1 would reach -1
// and ends on 0. With the viewer open the same keys move by one, and the open page follows the
// selection.
TEST(PreviewGridKeys, ArrowsStepThroughThePdfsAndEnterOpensTheViewer)
{
    struct Case {
        const char* name;
        int selected;
        bool viewerOpen;
        int key;
        bool repeat;
        // Handled is checked apart from the move: Left on the first PDF and a held Enter change
        // nothing, yet both must still be reported as handled.
        bool handled;
        std::optional<int> selectedAfter;
        std::optional<int> expandedAfter;
    };
    const Case cases[] = {
        {"down from the row a new list selects, two columns", 0, false, Qt::Key_Down, false, true, 2, std::nullopt},
        {"up from the first row", 1, false, Qt::Key_Up, false, true, 0, std::nullopt},
        {"down a row", 1, false, Qt::Key_Down, false, true, 3, std::nullopt},
        {"down from the last row", 3, false, Qt::Key_Down, false, true, 4, std::nullopt},
        {"right", 2, false, Qt::Key_Right, false, true, 3, std::nullopt},
        {"left from the first", 0, false, Qt::Key_Left, false, true, 0, std::nullopt},
        {"enter opens the viewer", 2, false, Qt::Key_Return, false, true, 2, 2},
        {"keypad enter too", 2, false, Qt::Key_Enter, false, true, 2, 2},
        {"a held enter does nothing", 2, false, Qt::Key_Return, true, true, 2, std::nullopt},
        {"another key", 2, false, Qt::Key_A, false, false, 2, std::nullopt},
        {"enter in the viewer opens nothing new", 2, true, Qt::Key_Return, false, true, 2, 2},
        {"down in the viewer steps by one", 2, true, Qt::Key_Down, false, true, 3, 3},
        {"up in the viewer steps by one", 2, true, Qt::Key_Up, false, true, 1, 1},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps the selection and the open viewer of one case out of
        // the next.
        PreviewFixture preview(5);
        auto& state = preview.state();
        // The layout has to come before the key, since Down moves by its column count. In the
        // single column used before any layout, Down from 0 would reach 1 instead of 2.
        state.previewView().layoutFor(kTwoColumnWidth);
        state.previewView().focus().setHasFocus(true);
        state.sourcePdfs().select(preview.path(c.selected));
        // The viewer opens on the selected PDF, so a step in the viewer has to move both paths
        // together.
        state.previewView().setExpandedPath(c.viewerOpen ? std::optional(preview.path(c.selected)) : std::nullopt);

        EXPECT_EQ(press(state, c.key, c.repeat), c.handled) << c.name;
        // Turns an expected index into a path and keeps an empty one empty, so "no viewer open" is
        // compared as a value too.
        const auto at = [&](std::optional<int> index) {
            return index ? std::optional(preview.path(*index)) : std::nullopt;
        };
        EXPECT_EQ(state.sourcePdfs().selectedPath(), at(c.selectedAfter)) << c.name;
        EXPECT_EQ(state.previewView().expandedPath(), at(c.expandedAfter)) << c.name;
    }
}

TEST(PreviewGridKeys, KeysAreLeftAloneOutsideThePanelAndWithoutPdfs)
{
    PreviewFixture preview(3);
    auto& state = preview.state();
    const QString first = preview.path(0);
    EXPECT_EQ(state.sourcePdfs().selectedPath(), first) << "a new list selects its first row";
    EXPECT_FALSE(press(state, Qt::Key_Down)); // the panel has no focus
    state.previewView().focus().setHasFocus(true);
    // The panel has focus by now, so only the event type can make the handler turn this key down.
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(state.handlePreviewGridKey(release));
    EXPECT_EQ(state.sourcePdfs().selectedPath(), first);
    state.sourcePdfs().clear(); // and with it the selection
    // Focus is still set here, so the refusal comes from the empty list. Enter must not open a
    // viewer when nothing is selected.
    EXPECT_FALSE(press(state, Qt::Key_Down));
    EXPECT_FALSE(press(state, Qt::Key_Return));
    EXPECT_FALSE(state.previewView().isViewerOpen());
}

TEST(PreviewGridKeys, ArrowsScrollTheChosenRowIntoViewOnceTheGridIsLaidOut)
{
    PreviewFixture preview(6);
    auto& state = preview.state();
    state.previewView().focus().setHasFocus(true);
    state.previewView().layoutFor(kTwoColumnWidth); // two columns of 480 px rows
    // The spy records scroll requests; the first argument of each is the position to scroll to.
    QSignalSpy animations(&state.previewView().gridScroll(), &workspace::ScrollModel::animateRequested);
    state.sourcePdfs().select(preview.path(2));
    EXPECT_TRUE(press(state, Qt::Key_Down)); // not laid out yet: handled, nothing to scroll
    EXPECT_TRUE(animations.isEmpty());
    // The view now covers 0 to 500 px. Down has already moved the selection from 2 to 4, and Right
    // moves it on to 5, whose row starts at 960 px, so it is out of view and needs a scroll.
    state.previewView().gridScroll().setPosition(0, 500);
    EXPECT_TRUE(press(state, Qt::Key_Right));
    ASSERT_EQ(animations.size(), 1);
    EXPECT_DOUBLE_EQ(animations.at(0).at(0).toDouble(), 2 * 480.0); // index 5 sits in the third row
}

TEST(PreviewGridLayoutOnState, ANewLayoutIsRememberedAndRefreshesThePreviewAfterTheEvent)
{
    PreviewFixture preview(1);
    auto& state = preview.state();
    // Answering each run at once lets the loop come to rest without help, which the wait for idle
    // below depends on.
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) { return pictureResult(); };
    // Before the first layout the grid is 224 px a row in one column.
    const workspace::PreviewGridLayout initial = state.previewView().layoutFor(20);
    EXPECT_EQ(initial.columns, 1);
    EXPECT_DOUBLE_EQ(initial.rowHeight, 224);

    const workspace::PreviewGridLayout wide = state.previewView().layoutFor(kTwoColumnWidth);
    EXPECT_EQ(state.previewView().columns(), 2);
    EXPECT_DOUBLE_EQ(state.previewView().rowHeight(), 480);
    EXPECT_TRUE(preview.service->runs.empty()); // only after the event
    ASSERT_TRUE(settle([&] { return preview.service->runs.size() == 1; }));
    // The first refresh must be over before the next steps, or its run could be mistaken for one
    // that they caused.
    ASSERT_TRUE(preview.settleIdle());

    // Too narrow (a panel squeezed to nothing) keeps the last layout; the same layout asks nothing, even
    // with a cell that needs making again.
    state.task().editorText().setText(QStringLiteral("DRAFT"));
    EXPECT_EQ(state.previewView().layoutFor(10), wide);
    EXPECT_EQ(state.previewView().layoutFor(kTwoColumnWidth), wide);
    QCoreApplication::processEvents(); // where a refresh would have been queued
    // The new text leaves the cell without a current picture, so a refresh would have added a
    // second run. A count of one shows that neither layout call asked for it.
    EXPECT_EQ(preview.service->runs.size(), 1u);
    EXPECT_DOUBLE_EQ(state.previewView().rowHeight(), 480);
}

TEST(PreviewGridLayoutOnState, VisiblePathsFollowTheScrollPosition)
{
    PreviewFixture preview(7);
    auto& state = preview.state();
    state.previewView().layoutFor(kTwoColumnWidth);
    // Builds the expected list in grid order; the comparison is sensitive to order as well as
    // content.
    const auto paths = [&](std::initializer_list<int> indexes) {
        QStringList list;
        for (int index : indexes)
            list.append(preview.path(index));
        return list;
    };
    // This test has set no scroll position yet, and still two rows count as in view rather than
    // none.
    EXPECT_EQ(state.previewView().visiblePaths(), paths({0, 1, 2, 3}));
    // The view runs from 960 to 1560 px. It starts at row 960 / 480 = 2 and reaches into row 3,
    // which holds only index 6.
    state.previewView().gridScroll().setPosition(960, 600);
    EXPECT_EQ(state.previewView().visiblePaths(), paths({4, 5, 6}));
    // The view now ends at 1440 px, exactly where row 3 begins. A row that only touches the edge
    // does not count as in view.
    state.previewView().gridScroll().setPosition(960, 480);
    EXPECT_EQ(state.previewView().visiblePaths(), paths({4, 5}));
    // The scroll position stays as it was; the open viewer alone empties the list.
    state.previewView().setExpandedPath(preview.path(5));
    EXPECT_TRUE(state.previewView().visiblePaths().isEmpty());
}

TEST(ExportStatusLineOnState, TextColoursAndTooltipFollowThePlanAndTheExport)
{
    struct Case {
        const char* name;
        int pdfs;
        int texts;
        bool rasterize;
        // Left empty, the two sizes raise no storage problem. With both given and pages not
        // rasterised, 3,000,000 source bytes for each of two texts make 6,000,000, more than the
        // 5,000,000 free. When rasterising, even 1 free byte is not reported as a problem.
        std::optional<qint64> sourceBytes;
        std::optional<qint64> freeBytes;
        // The default shows the plan. In the cases below the first flag is set during an export,
        // the second once it has been stopped, and the number is how many results are done. The
        // stopped text takes the place of the progress.
        workspace::ExportActivity activity;
        QString text;
        bool problem;
        // Only the beginning is compared, so a tooltip may go on after it. Going over the limit,
        // 21 × 24 = 504 against 500, keeps the usual limit tooltip; only the lack of space changes
        // it.
        QString tooltipStart;
    };
    const QString limit = QStringLiteral("한 작업에서 생성할 PDF는 최대 500개입니다");
    const QString storage = QStringLiteral("저장 공간이 부족해 내보낼 수 없습니다.");
    const Case cases[] = {
        {"plan", 3, 2, true, {}, {}, {}, QStringLiteral("PDF 3개 × 문구 2개 = 결과 6개 / 500"), false, limit},
        {"over the limit", 21, 24, true, {}, {}, {}, QStringLiteral("PDF 21개 × 문구 24개 = 결과 504개 / 500"), true,
         limit},
        {"exporting", 3, 2, true, {}, {}, {true, false, 4}, QStringLiteral("PDF 만드는 중 · 4 / 6 완료"), false, limit},
        {"stopped by a limit", 3, 2, true, {}, {}, {true, true, 0}, QStringLiteral("생성이 중단됐어요"), false, limit},
        {"too little space", 3, 2, false, 3'000'000, 5'000'000, {}, QStringLiteral("PDF 3개 × 문구 2개 = 결과 6개 / 500"),
         true, storage},
        {"space unknown while rasterising", 3, 2, true, 3'000'000, 1, {},
         QStringLiteral("PDF 3개 × 문구 2개 = 결과 6개 / 500"), false, limit},
    };
    for (const Case& c : cases) {
        const workspace::ExportStatusLine line = workspace::exportStatusLineOf(
            workspace::exportOutlookOf(c.pdfs, c.texts, c.rasterize, c.sourceBytes, c.freeBytes), c.activity);
        EXPECT_EQ(line.text(), c.text) << c.name;
        EXPECT_EQ(line.isProblem, c.problem) << c.name;
        EXPECT_TRUE(line.tooltip.startsWith(c.tooltipStart)) << c.name;
    }

    // The screen's line counts the listed PDFs and the task's texts; ids without a contact do not count.
    PreviewFixture preview(3);
    auto& state = preview.state();
    // The library is copied, extended and handed back together with the task's ids, so both change
    // in one call.
    data::ContactLibrary library = state.document().library();
    for (const QString id : {QStringLiteral("t0"), QStringLiteral("t1")})
        library.contacts.append(contactOf(id, id));
    state.task().replaceLibraryAndTask(library, {QStringLiteral("t0"), QStringLiteral("t1"), QStringLiteral("gone")});
    // Three PDFs and the two known contacts make 6; counting "gone" as well would make 9.
    EXPECT_EQ(state.exportStatusLine().text(), QStringLiteral("PDF 3개 × 문구 2개 = 결과 6개 / 500"));
}
