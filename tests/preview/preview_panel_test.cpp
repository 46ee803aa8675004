// The preview panel as a user sees it, with the held fake service: the empty panel, spinners, pictures,
// the failure text, the stale caption, the output mode and the page viewer taking the grid's place.

#include "held_preview_service.h"

#include "shell/kit/progress_ring.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/panel_slots.h"
#include "workspace/preview/preview_cell.h"
#include "workspace/preview/preview_grid.h"
#include "workspace/preview/preview_panel.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    // The counter only watches the widget and does not own it. Counting starts here, so earlier
    // paints are left out.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    // Returning false passes each event on, so the widget still paints as usual while it is
    // counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

struct PanelFixture {
    // The size is set before the panel is shown, so the first layout already has the width that
    // gives two columns. Waiting for exposure matters because the tests rely on visible labels and
    // real paint events. The check is an EXPECT because a fatal assertion cannot be used in a
    // constructor.
    explicit PanelFixture(int count) : preview(count)
    {
        panel = std::make_unique<workspace::PreviewPanel>(workspace::previewPanelInputs(preview.state()), new QWidget);
        panel->resize(700, 900);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    // Null while the grid has no widget for that PDF, either before the layout or when its row is
    // out of view. Tests wait for it before using it.
    workspace::PreviewCell* cell(int index) const { return panel->grid()->cellFor(preview.path(index)); }
    // A missing label, a hidden one and a blank one all give an empty string, so an empty result
    // can stand for "not shown".
    QString labelText(const char* key) const
    {
        const auto* label = panel->findChild<QLabel*>(QString::fromLatin1(key));
        return label && label->isVisible() ? label->text() : QString();
    }

    // Declared before the panel because the panel is built on this state. Members are destroyed in
    // reverse order, so the panel goes first.
    PreviewFixture preview;
    std::unique_ptr<workspace::PreviewPanel> panel;
};

} // namespace

TEST(PreviewPanel, WithoutPdfsItInvitesTheUserToAddSome)
{
    PanelFixture fixture(0);
    EXPECT_EQ(fixture.labelText("preview-empty"),
              QStringLiteral("왼쪽에서 PDF를 추가하면\n각 파일의 첫 페이지를 표시합니다."));
    EXPECT_EQ(fixture.panel->objectName(), QStringLiteral("workspace-preview-panel"));
    // The bottom bar is there even when the list is empty.
    EXPECT_TRUE(fixture.panel->findChild<QWidget*>(QStringLiteral("workspace-bottom-bar")));
}

TEST(PreviewPanel, CellsShowSpinnersThenPicturesOrFailuresAndTheCaptionFollows)
{
    PanelFixture fixture(3);
    auto& state = fixture.preview.state();
    auto& service = *fixture.preview.service;
    // Laying the grid out reports its position, which starts the loop on the cells in view.
    ASSERT_TRUE(settle([&] { return service.runs.size() == 1; }));
    EXPECT_EQ(state.previewView().columns(), 2);
    ASSERT_TRUE(fixture.cell(0));
    EXPECT_EQ(fixture.cell(0)->objectName(), QStringLiteral("pdf-preview-") + fixture.preview.path(0));
    // The run is in flight and there is no earlier picture to show, so the cell spins.
    EXPECT_TRUE(fixture.cell(0)->isSpinning());
    EXPECT_EQ(fixture.labelText("pdf-output-mode"), QStringLiteral("이미지 PDF · 300 DPI"));
    EXPECT_EQ(fixture.labelText("preview-caption"), QStringLiteral("첫 페이지 · 최종 결과"));

    service.answer(pictureResult());
    // The loop makes one cell at a time, so a second run means that the first answer has been
    // dealt with. Waiting for it also makes sure the next answer goes to the next cell.
    ASSERT_TRUE(settle([&] { return service.runs.size() == 2; }));
    service.answer(errorResult(QStringLiteral("Incorrect password")));
    ASSERT_TRUE(settle([&] { return service.runs.size() == 3; }));
    service.answer(pictureResult(Qt::blue));
    ASSERT_TRUE(fixture.preview.settleIdle());
    EXPECT_FALSE(fixture.cell(0)->isSpinning());
    // A failure ends the spinner just as a picture does.
    EXPECT_FALSE(fixture.cell(1)->isSpinning());

    // The file changed on disk: its last picture stays, and the caption says it is being updated.
    fixture.preview.dir.writeFile(QStringLiteral("doc-2.pdf"), "%PDF-1.4\n% changed\n");
    state.task().editorText().setText(QStringLiteral("CONFIDENTIAL")); // unchanged text, a nudge to redraw
    state.onWorkspaceChanged();
    // The third PDF is used because it has a good picture to fall back on; the second one only
    // ever failed.
    EXPECT_TRUE(state.previewScheduler().isShowingStale(fixture.preview.path(2)));
    EXPECT_EQ(fixture.labelText("preview-updating"), QStringLiteral("미리보기 갱신 중"));
    // With an old picture still on show, the caption reports the update and the spinner stays off.
    EXPECT_FALSE(fixture.cell(2)->isSpinning());

    state.recipeController().updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.rasterizePages = false; });
    EXPECT_EQ(fixture.labelText("pdf-output-mode"), QStringLiteral("원본 구조 유지"));
}

TEST(PreviewPanel, AnArrivingPictureRepaintsOnlyItsCell)
{
    PanelFixture fixture(2);
    auto& service = *fixture.preview.service;
    ASSERT_TRUE(settle([&] { return service.runs.size() == 1; }));
    service.answer(pictureResult());
    ASSERT_TRUE(settle([&] { return service.runs.size() == 2; }));
    // This has to happen before the counters are installed, or a late repaint of the first cell
    // would be counted against the second picture.
    QCoreApplication::processEvents(); // the first cell's own repaint

    PaintCounter first(fixture.cell(0));
    PaintCounter second(fixture.cell(1));
    service.answer(pictureResult(Qt::blue));
    ASSERT_TRUE(fixture.preview.settleGeneration(2));
    // Keeping the result and painting it are separate steps; the paint event comes later, through
    // the event loop.
    ASSERT_TRUE(settle([&] { return second.paints > 0; }));
    // One more round lets a stray repaint of the first cell arrive before its count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(first.paints, 0);
    EXPECT_FALSE(fixture.cell(1)->isSpinning());
}

TEST(PreviewPanel, ADoubleClickOpensThePageViewerInPlaceOfTheGrid)
{
    PanelFixture fixture(2);
    auto& state = fixture.preview.state();
    // The cell widgets exist only once the grid has been laid out, so a click before that would
    // have no target.
    ASSERT_TRUE(settle([&] { return fixture.cell(1) != nullptr; }));
    QTest::mouseClick(fixture.cell(1), Qt::LeftButton);
    EXPECT_EQ(state.sourcePdfs().selectedPath(), fixture.preview.path(1));
    QTest::mouseDClick(fixture.cell(1), Qt::LeftButton);
    EXPECT_EQ(state.previewView().expandedPath(), fixture.preview.path(1));
    ASSERT_TRUE(fixture.panel->expandedView());
    EXPECT_TRUE(fixture.panel->expandedView()->isVisible());
    EXPECT_FALSE(fixture.panel->grid()->isVisible());
    // Both captions belong to the grid and are hidden with it, which `labelText` reports as empty.
    EXPECT_TRUE(fixture.labelText("pdf-output-mode").isEmpty());
    EXPECT_TRUE(fixture.labelText("preview-caption").isEmpty());
    EXPECT_TRUE(state.previewView().visiblePaths().isEmpty());

    // Clearing the path closes the viewer, and the grid has to be visible again right after the
    // workspace change is reported.
    state.previewView().setExpandedPath(std::nullopt);
    state.onWorkspaceChanged();
    EXPECT_TRUE(fixture.panel->grid()->isVisible());
}

TEST(PreviewPanel, TheStatusLinePicksOutItsNumbers)
{
    PanelFixture fixture(2);
    const QString html = fixture.panel->statusLine()->text();
    // The count of two PDFs is wrapped in the highlight colour, while the fixed limit of 500 stays
    // plain.
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"color:#feb71b\">2</span>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("#feb71b\">500"))) << html.toStdString();
}

TEST(PreviewPanel, ALongListMakesCellsOnlyForTheRowsInViewAndTheKeysReachTheState)
{
    PanelFixture fixture(200);
    auto& state = fixture.preview.state();
    ASSERT_TRUE(settle([&] { return fixture.cell(0) != nullptr; }));
    const auto cellWidgets = [&] { return fixture.panel->grid()->findChildren<workspace::PreviewCell*>().size(); };
    // 200 PDFs in two columns make 100 rows; eight widgets cover four of them.
    EXPECT_LE(cellWidgets(), 8);

    // Arrows pressed in the grid go to the state and scroll the chosen row into view; cells are reused.
    QTest::mouseClick(fixture.cell(0), Qt::LeftButton);
    // The click must have given the grid focus first, because the state ignores arrow keys without
    // it.
    ASSERT_TRUE(settle([&] { return state.previewView().focus().hasFocus(); }));
    for (int step = 0; step < 10; ++step)
        QTest::keyClick(fixture.panel->grid(), Qt::Key_Down);
    // Ten steps down of two columns each lead from index 0 to 20.
    EXPECT_EQ(state.sourcePdfs().selectedPath(), fixture.preview.path(20));
    // Scrolling takes time, so the test waits until the chosen row has its cell and the first row
    // has lost its own.
    ASSERT_TRUE(settle([&] { return fixture.cell(20) != nullptr && fixture.cell(0) == nullptr; }));
    // Twelve widgets cover six rows, so moving down ten rows has not left a widget behind for each
    // PDF passed.
    EXPECT_LE(cellWidgets(), 12);

    QTest::keyClick(fixture.panel->grid(), Qt::Key_Return);
    EXPECT_EQ(state.previewView().expandedPath(), fixture.preview.path(20));
}
