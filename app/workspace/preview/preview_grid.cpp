/*
 * Shows the listed files' previews as a scrolling set of cells, placing widgets just for those
 * near the view. resync() works out the layout and the scroll range and then places the cells by
 * them; scrolling runs the placing alone. Paths that leave the window give their cells to m_spare,
 * and new paths take from there before a cell is built. Position travels both ways through the
 * state's scroll model: the grid reports the bar's value to it, and its animation requests move
 * the bar.
 */
#include "workspace/preview/preview_grid.h"

#include "localization/korean_translation.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/preview/preview_cell.h"
#include "workspace/sources/source_pdf_check.h"
#include "workspace/workspace_screen_state.h"

#include <QEasingCurve>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace dorvalink::workspace {

namespace {

constexpr int kScrollAnimationMs = 80;

QString failureText(const std::optional<engine::PreviewResult>& result)
{
    // A result still awaited and one without an error both give an empty text.
    if (!result || !result->errorText)
        return {};
    return shell::translateForState(QStringLiteral("미리보기를 열지 못했습니다.\n") + *result->errorText);
}

} // namespace

PreviewGrid::PreviewGrid(WorkspaceScreenState& state, QWidget* parent)
    : QAbstractScrollArea(parent), m_state(state), m_scroll(new QPropertyAnimation(verticalScrollBar(), "value", this))
{
    setObjectName(QStringLiteral("preview-grid"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    m_scroll->setDuration(kScrollAnimationMs);
    // The ease-out curve cubic(0, 0, 0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_scroll->setEasingCurve(easeOut);
    connect(&m_state.previewView().gridScroll(), &ScrollModel::animateRequested, this, &PreviewGrid::animateTo);
}

void PreviewGrid::showPreviewOf(const QString& path)
{
    // A path out of view has no cell and needs none: placeCell() asks for its current result when
    // it scrolls in.
    if (PreviewCell* cell = cellFor(path))
        display(*cell, path);
}

PreviewCell* PreviewGrid::cellFor(const QString& path) const
{
    return m_cells.value(path, nullptr);
}

void PreviewGrid::resync()
{
    applyLayout();
    placeCells();
}

void PreviewGrid::applyLayout()
{
    // Set before the scroll range, because a shrinking range can lower the bar's value and so run
    // placeCells() at once through scrollContentsBy().
    m_layout = m_state.previewGridLayout(viewport()->width());
    // Rounds up: 5 files in 2 columns take 3 rows.
    const int rows = int((m_state.document().sources().count() + m_layout.columns - 1) / m_layout.columns);
    // The last row has no gap below it. Three rows of 224 give 32 + 672 - 20 = 684, so a viewport
    // 500 high leaves a scroll range of 184.
    const double content = rows > 0 ? 2 * kPreviewGridInset + rows * m_layout.rowHeight - kPreviewRowGap : 0;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content)) - viewport()->height()));
}

void PreviewGrid::placeCells()
{
    const QStringList& paths = m_state.document().sources().paths();
    const double offset = verticalScrollBar()->value();
    // A row above and below the view are made too, so a short scroll shows no empty space.
    const PreviewIndexRange range = visiblePreviewRange(
        PreviewScrollPosition{std::max(0.0, offset - m_layout.rowHeight), viewport()->height() + 2 * m_layout.rowHeight},
        m_layout.rowHeight, m_layout.columns, int(paths.size()));

    // Cells are keyed by path, so a path listed twice within the range gets one cell, at the first
    // of its places there.
    QHash<QString, int> inRange; // path → its index
    for (int index = range.first; index < range.end; ++index) {
        if (!inRange.contains(paths.at(index)))
            inRange.insert(paths.at(index), index);
    }
    // Cells that leave the view are freed first, so the ones coming into view reuse them.
    for (auto cell = m_cells.begin(); cell != m_cells.end();) {
        if (inRange.contains(cell.key())) {
            ++cell;
            continue;
        }
        // A spare cell stays a hidden child of the viewport, and its picture is let go so that
        // waiting cells hold no image memory.
        cell.value()->hide();
        cell.value()->releasePicture();
        m_spare.append(cell.value());
        cell = m_cells.erase(cell);
    }
    for (auto entry = inRange.cbegin(); entry != inRange.cend(); ++entry)
        placeCell(entry.key(), entry.value(), offset);
}

void PreviewGrid::placeCell(const QString& path, int index, double offset)
{
    PreviewCell* cell = m_cells.value(path, nullptr);
    if (!cell && !m_spare.isEmpty())
        cell = m_spare.takeLast();
    if (!cell) {
        cell = new PreviewCell(viewport());
        // Connected once, when the cell is built, and kept through reuse. The handlers therefore
        // take the path from the signal; a path captured here would go stale with the cell's next
        // file.
        connect(cell, &PreviewCell::pressed, this, [this](const QString& pressedPath) {
            m_state.sourcePdfs().select(pressedPath);
            m_state.previewFocus.requestFocus();
        });
        connect(cell, &PreviewCell::doubleClicked, this,
                [this](const QString& openedPath) { m_state.openPageViewer(openedPath); });
    }
    m_cells.insert(path, cell);
    // With 2 columns, index 5 lands in row 2, column 1; at a row height of 224 and an offset of
    // 100 its y is 16 + 448 - 100 = 364.
    const int row = index / m_layout.columns;
    const int column = index % m_layout.columns;
    const double x = kPreviewGridInset + column * (m_layout.cellWidth + kPreviewColumnGap);
    const double y = kPreviewGridInset + row * m_layout.rowHeight - offset;
    cell->setGeometry(QRectF(x, y, m_layout.cellWidth, m_layout.cellHeight).toAlignedRect());
    // Filled before it is shown, so a reused cell does not appear with its former file's name.
    display(*cell, path);
    cell->show();
}

void PreviewGrid::display(PreviewCell& cell, const QString& path) const
{
    const std::optional<engine::PreviewResult> result = m_state.shownPreview(path);
    cell.display(path, sourcePdfDisplayName(path), m_state.sourcePdfs().selectedPath() == path, result, failureText(result));
}

void PreviewGrid::reportPosition()
{
    m_state.previewView().gridScroll().setPosition(verticalScrollBar()->value(), viewport()->height());
}

void PreviewGrid::resizeEvent(QResizeEvent* event)
{
    // The width decides the columns and the height the scroll range, so a resize needs the full
    // layout, and the position is reported after the range has settled.
    QAbstractScrollArea::resizeEvent(event);
    resync();
    reportPosition();
}

void PreviewGrid::scrollContentsBy(int, int)
{
    placeCells();
    reportPosition();
}

void PreviewGrid::animateTo(double offset)
{
    // The requested offset may lie outside the list, so it is held within the bar's range.
    const int target = std::clamp(int(std::lround(offset)), 0, verticalScrollBar()->maximum());
    m_scroll->stop();
    // Starting from the bar's present value lets a request that interrupts a running animation
    // carry on without a jump.
    m_scroll->setStartValue(verticalScrollBar()->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

} // namespace dorvalink::workspace
