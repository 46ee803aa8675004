/*
 * Shows one library column as a scrolling list and takes drops onto it or onto its group rows.
 * rebuildRows reads the items and their heights, updateScrollRange turns these into row tops and a
 * scroll range, and layoutRows places widgets just for the rows in view, recycling those that
 * leave it. The order matters, because layout and hit testing both rely on the tops being current.
 * Drag events arrive through viewportEvent, which asks dropTargetAt for the target, and an
 * accepted drop is handed to the panel state, which the column shares by reference.
 */
#include "workspace/library/library_column_list.h"

#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/text_size.h"
#include "shell/kit/translated_texts.h"
#include "workspace/library/library_row_widget.h"
#include "workspace/library/library_text_metrics.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

constexpr int kRowGap = 4;
constexpr int kSidePadding = 6;
constexpr int kMinimumRowHeight = 34;
constexpr int kRevealMs = 80;
const QString kAllEntryTitle = QStringLiteral("전체 워터마크");
const QString kEmptyColumnText = QStringLiteral("비어 있습니다.\n워터마크 문구 또는 그룹을 여기에 놓으세요.");

// The entry of all watermark texts at the top of the root column.
class AllWatermarksEntry : public QWidget {
public:
    AllWatermarksEntry(WatermarkLibraryPanelState& state, QWidget* parent) : QWidget(parent), m_state(state)
    {
        setObjectName(QStringLiteral("library-all-watermarks"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        m_icon = new shell::AppIcon(QStringLiteral("text_fields"), 16.0, std::nullopt, this);
        row->addWidget(m_icon);
        m_title = new QLabel(this);
        shell::setTextSize(m_title, 13);
        (new shell::TranslatedTexts(this))->setText(m_title, kAllEntryTitle);
        row->addWidget(m_title, 1);
        setFixedHeight(kMinimumRowHeight);
        followHighlight();
    }

    // Sets the ink of the title and icon, while paintEvent draws the fill from the same flag. It
    // must run after the highlight changes, or text and background no longer match.
    void followHighlight()
    {
        showInkOfSelectionFill(m_title, {m_icon}, m_state.isAllEntryHighlighted);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_state.isAllEntryHighlighted)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The base handler ignores the event, so Qt passes it to the viewport, and a right press
        // on the entry acts like one on the column's empty part.
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
        m_state.tapAllEntry();
    }

private:
    WatermarkLibraryPanelState& m_state;
    shell::AppIcon* m_icon;
    QLabel* m_title;
};

// The blue tint over a column that would take the dragged items.
class DropTint : public QWidget {
public:
    explicit DropTint(QWidget* parent) : QWidget(parent)
    {
        // The tint lies above the rows, so without this it would take their mouse presses while
        // visible.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor tint(0x3B, 0x82, 0xF6);
        tint.setAlphaF(0.08f);
        painter.fillRect(rect(), tint);
    }
};

} // namespace

LibraryColumnList::LibraryColumnList(WatermarkLibraryPanelState& state, LibraryDragHost& drag, LibraryColumn column,
                                     int columnIndex, QWidget* parent)
    : QAbstractScrollArea(parent), m_state(state), m_drag(drag), m_column(std::move(column)), m_columnIndex(columnIndex)
{
    setObjectName(QStringLiteral("library-list-") + libraryColumnKeyText(m_column));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Drops are enabled on the viewport because its events are the ones QAbstractScrollArea routes
    // to viewportEvent.
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    // An unset column is the root, which alone carries the entry of all texts.
    if (!m_column) {
        m_allEntry = new AllWatermarksEntry(state, viewport());
        m_allEntry->installEventFilter(this);
    }
    m_emptyText = new QLabel(viewport());
    (new shell::TranslatedTexts(m_emptyText))->setText(m_emptyText, kEmptyColumnText);
    m_emptyText->setObjectName(QStringLiteral("library-empty-") + libraryColumnKeyText(m_column));
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_emptyText->setAttribute(Qt::WA_TransparentForMouseEvents);
    shell::setTextSize(m_emptyText, 12);
    QPalette hint = m_emptyText->palette();
    hint.setColor(QPalette::WindowText, shell::appPaletteOf(this).faintText);
    m_emptyText->setPalette(hint);
    m_emptyText->hide();
    m_tint = new DropTint(viewport());
    // Comes last because the layout uses the empty text and the tint without a null check, and the
    // first row's top depends on whether the entry exists.
    rebuildRows();
}

LibraryColumnList::~LibraryColumnList() = default;

QSize LibraryColumnList::sizeHint() const
{
    return {int(m_state.columnWidth(m_column)), 200};
}

int LibraryColumnList::contentTop() const
{
    // Rows start at 34 + 4 = 38 in the root column and at 4 in the others.
    return m_allEntry ? m_allEntry->height() + kRowGap : kRowGap;
}

// Gives the height that tops, hit testing and geometry share. A row being edited is measured from
// its widget if it has one in view; otherwise the stored height from rebuildRows stands in.
int LibraryColumnList::rowHeightAt(int index) const
{
    // Only a row with an open editor differs from its laid-out height (checked first: this runs per row).
    if (!m_state.isRowInEdit(m_column, m_items.at(index)))
        return m_heights.at(index);
    if (LibraryRowWidget* row = rowWidgetFor(m_items.at(index))) {
        // An editor's error text wraps: the row's height follows the width it is laid out at.
        const int width = viewport()->width() - 2 * kSidePadding;
        // The width must match the one layoutRows gives the row, or the wrapped text would be
        // measured for a different line length.
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
        return std::max(height, kMinimumRowHeight);
    }
    return m_heights.at(index);
}

// Needed when the column's items or labels change; refreshRows does not read them again.
void LibraryColumnList::rebuildRows()
{
    m_items = m_state.columnItems(m_column);
    m_heights.resize(m_items.size());
    const QFontMetrics metrics(libraryRowFont());
    const int lineHeight = metrics.lineSpacing();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        int lines = 1;
        if (!m_items.at(i).isGroup)
            lines = int(m_state.rowLabel(m_items.at(i)).count(QLatin1Char('\n'))) + 1;
        // With a line height of 16, three lines give 3 * 16 + 16 = 64, while one line gives 32 and
        // is raised to 34. Groups count as one line whatever their label holds.
        m_heights[i] = std::max(kMinimumRowHeight, lines * lineHeight + 16);
    }
    // The root column leaves this text hidden even when it has no items.
    m_emptyText->setVisible(m_column && m_items.isEmpty());
    updateScrollRange();
    layoutRows();
}

// Keeps the item list and stored heights but works out the tops again, since an editor that opened
// or closed changes its row's height.
void LibraryColumnList::refreshRows()
{
    updateScrollRange();
    layoutRows();
    for (LibraryRowWidget* row : std::as_const(m_shownRows))
        row->refreshState();
    if (m_allEntry)
        static_cast<AllWatermarksEntry*>(m_allEntry)->followHighlight();
}

void LibraryColumnList::updateScrollRange()
{
    // Tops are in content coordinates, independent of scrolling. In the root column, heights of 34
    // and 50 give tops 38 and 76 and a content height of 130; a viewport 100 high then scrolls
    // from 0 to 30.
    m_tops.resize(m_items.size());
    int y = contentTop();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        m_tops[i] = y;
        y += rowHeightAt(int(i)) + kRowGap;
    }
    m_contentHeight = y;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // A smaller range can move the scroll value, which runs scrollContentsBy and so layoutRows
    // before this call returns. The tops must therefore be complete by now.
    bar->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
}

int LibraryColumnList::rowIndexAt(int contentY) const
{
    // Finds the first top beyond the point and steps back one row, which relies on the tops
    // ascending. With tops 38 and 76 and a height of 34, y = 60 gives row 0, but y = 73 lies in
    // the gap after it and gives -1.
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), contentY);
    const int index = int(after - m_tops.cbegin()) - 1;
    if (index < 0 || contentY >= m_tops.at(index) + rowHeightAt(index))
        return -1;
    return index;
}

// Searches just the widgets in view, so the result is null for an item that is scrolled away.
LibraryRowWidget* LibraryColumnList::rowWidgetFor(const data::LibraryItemRef& item) const
{
    for (LibraryRowWidget* row : m_shownRows) {
        if (row->item() == item)
            return row;
    }
    return nullptr;
}

// Spares are kept apart by kind because a row widget is built either for a group or for a text.
LibraryRowWidget* LibraryColumnList::takeRowWidget(bool isGroup)
{
    QList<LibraryRowWidget*>& spares = isGroup ? m_spareGroupRows : m_spareContactRows;
    if (!spares.isEmpty())
        return spares.takeLast();
    auto* row = new LibraryRowWidget(*this, isGroup, viewport());
    // A row that grows or shrinks shifts those below it, so the tops are worked out again before
    // the layout.
    connect(row, &LibraryRowWidget::heightChanged, this, [this] {
        updateScrollRange();
        layoutRows();
    });
    return row;
}

// Places the widgets in three passes: find the visible rows, keep widgets whose item is still
// among them, then fill the gaps from the spares or with new widgets.
void LibraryColumnList::layoutRows()
{
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    const int height = viewport()->height();
    // Children are positioned by hand, so the scroll value is subtracted here and for the rows.
    if (m_allEntry)
        m_allEntry->setGeometry(kSidePadding, kRowGap - scroll, width - 2 * kSidePadding, kMinimumRowHeight);
    m_emptyText->setGeometry(kSidePadding + 4, contentTop() + 4, width - 2 * kSidePadding - 8, 60);
    m_tint->setGeometry(viewport()->rect());

    // The rows in view, reusing the widget that already shows an item where it can.
    int first = std::max(0, rowIndexAt(scroll));
    // rowIndexAt gives -1 for a scroll position in a gap, which became 0 above. Searching again
    // finds the last row starting at or before that position, so the loop below need not walk from
    // the first row in a long list. Above the first row this gives -1, raised to 0 next.
    if (first == 0 && !m_tops.isEmpty())
        first = int(std::upper_bound(m_tops.cbegin(), m_tops.cend(), scroll) - m_tops.cbegin()) - 1;
    first = std::max(0, first);
    QList<int> visible;
    for (int i = first; i < m_items.size() && m_tops.at(i) < scroll + height; ++i) {
        // Skips a starting row that already ends above the view, as happens when the view begins
        // in a gap.
        if (m_tops.at(i) + rowHeightAt(i) > scroll)
            visible.append(i);
    }
    QHash<data::LibraryItemRef, LibraryRowWidget*> reusable;
    for (LibraryRowWidget* row : std::as_const(m_shownRows))
        reusable.insert(*row->item(), row);
    QList<LibraryRowWidget*> shown;
    for (int i : std::as_const(visible)) {
        // take removes the match, so what remains afterwards is exactly the widgets whose items
        // left the view. Matching by item keeps a row's widget, with what it holds, while
        // scrolling.
        if (LibraryRowWidget* row = reusable.take(m_items.at(i)))
            shown.append(row);
        else
            shown.append(nullptr);
    }
    // These become spares before new rows are filled, so the next pass can use them at once.
    for (LibraryRowWidget* row : std::as_const(reusable)) { // rows that left the view
        row->hide();
        (row->isGroupRow() ? m_spareGroupRows : m_spareContactRows).append(row);
    }
    for (qsizetype k = 0; k < visible.size(); ++k) {
        const int i = visible.at(k);
        // A reference into the list, so a widget taken below also lands in shown.
        LibraryRowWidget*& row = shown[k];
        if (row == nullptr)
            row = takeRowWidget(m_items.at(i).isGroup);
        row->setGeometry(kSidePadding, m_tops.at(i) - scroll, width - 2 * kSidePadding, rowHeightAt(i));
        row->showItem(m_items.at(i), i);
        row->show();
    }
    m_shownRows = shown;
    // Widgets created in this pass are stacked above older siblings and would otherwise cover the
    // tint.
    m_tint->raise();
}

// Maps item keys to row rectangles in the area's coordinates. A partly visible row keeps its full,
// unclipped box; one wholly outside the view is left out. The area must be an ancestor of the
// viewport, as mapTo requires.
QHash<QString, QRectF> LibraryColumnList::visibleRowBoxes(const QWidget* area) const
{
    QHash<QString, QRectF> boxes;
    const QRect view = viewport()->rect();
    for (const LibraryRowWidget* row : m_shownRows) {
        const QRect inView = row->geometry().intersected(view);
        if (inView.isEmpty() || !row->item())
            continue;
        boxes.insert(data::libraryItemKey(*row->item()),
                     QRectF(viewport()->mapTo(area, row->geometry().topLeft()), row->size()));
    }
    return boxes;
}

// Scrolls no further than needed and does nothing for an unknown item or one already in view. With
// a viewport 200 high at scroll 0, a row from 230 to 264 gives the target 264 + 4 - 200 = 68.
void LibraryColumnList::revealRow(const data::LibraryItemRef& item)
{
    const qsizetype index = m_items.indexOf(item);
    if (index < 0)
        return;
    const int top = m_tops.at(index);
    const int bottom = top + rowHeightAt(int(index));
    QScrollBar* bar = verticalScrollBar();
    int target = bar->value();
    if (top - kRowGap < target)
        target = top - kRowGap;
    else if (bottom + kRowGap > target + viewport()->height())
        target = bottom + kRowGap - viewport()->height();
    target = std::clamp(target, bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    // Two animations on one scroll bar would both write its value, so the earlier one is stopped
    // first.
    if (m_reveal)
        m_reveal->stop();
    // No start value is set, so the movement begins at the bar's current value. Each step reaches
    // layoutRows through scrollContentsBy.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(kRevealMs);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    m_reveal = animation;
}

// The height sets the page step and scroll range, and the width can change how an open editor
// wraps, so both steps are repeated.
void LibraryColumnList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutRows();
}

// The offsets are not needed: layoutRows places the rows afresh from the scroll bar's value
// instead of shifting them.
void LibraryColumnList::scrollContentsBy(int, int)
{
    layoutRows();
}

bool LibraryColumnList::eventFilter(QObject* watched, QEvent* event)
{
    // The entry of all texts scrolls with the rows: wheel events over it go to the list.
    if (watched == m_allEntry && event->type() == QEvent::Wheel)
        return QAbstractScrollArea::viewportEvent(event);
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- Drops -------------------------------------------------------------------------------------------------------

std::optional<LibraryColumn> LibraryColumnList::dropTargetAt(QPoint viewportPoint,
                                                             const data::LibraryDragPayload& payload,
                                                             LibraryRowWidget** groupRow) const
{
    *groupRow = nullptr;
    // Adding the scroll value turns the viewport point into content coordinates, as the tops use
    // them.
    const int index = rowIndexAt(viewportPoint.y() + verticalScrollBar()->value());
    // A group row that accepts the payload wins over the column around it; one that refuses leaves
    // the decision to the column.
    if (index >= 0 && m_items.at(index).isGroup && m_state.acceptsDropOnGroupRow(payload, m_items.at(index).id)) {
        *groupRow = rowWidgetFor(m_items.at(index));
        return LibraryColumn(m_items.at(index).id);
    }
    // The column may itself be unset, meaning the root, so a returned root column is a valid
    // target and differs from the empty result below.
    if (m_state.acceptsDropOnColumn(payload, m_column))
        return m_column;
    return std::nullopt;
}

void LibraryColumnList::setDropHover(bool columnTinted, LibraryRowWidget* groupRow)
{
    m_tint->setVisible(columnTinted);
    // The previous row is cleared before the new one is marked, so at most one group row appears
    // hovered.
    if (m_hoveredGroupRow && m_hoveredGroupRow != groupRow)
        m_hoveredGroupRow->setDropHover(false);
    m_hoveredGroupRow = groupRow;
    if (groupRow)
        groupRow->setDropHover(true);
}

// Returning true ends the handling here; events this list has no use for go to the base class.
bool LibraryColumnList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Valid for both events, since QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const std::optional<data::LibraryDragPayload> payload = m_drag.payloadOf(drag->mimeData());
        if (!payload) {
            drag->ignore();
            return true;
        }
        LibraryRowWidget* groupRow = nullptr;
        const std::optional<LibraryColumn> target = dropTargetAt(drag->position().toPoint(), *payload, &groupRow);
        // Qt sends no moves to a widget that refused the enter event, which is why entry and move
        // are answered differently here.
        if (!target) {
            setDropHover(false, nullptr);
            // Our own drag stays with the column on entry: a group row further on may still take it.
            if (event->type() == QEvent::DragEnter)
                drag->accept();
            else
                drag->ignore();
            return true;
        }
        // Either the group row or the whole column is marked, so the hover shows where the items
        // would go.
        setDropHover(groupRow == nullptr, groupRow);
        drag->setDropAction(drag->modifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        setDropHover(false, nullptr);
        return true;
    case QEvent::MouseButtonPress: {
        // Rows take their own presses: this is the list's empty part.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return QAbstractScrollArea::viewportEvent(event);
        mouse->accept();
        m_state.runDetached(m_state.rightClickColumn(m_column, mouse->globalPosition().toPoint()));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Qt sends no DragLeave after a drop, so the hover marks have to be cleared here.
        setDropHover(false, nullptr);
        // Payload and target are worked out again from the drop itself rather than taken from the
        // last move.
        const std::optional<data::LibraryDragPayload> payload = m_drag.payloadOf(drop->mimeData());
        LibraryRowWidget* groupRow = nullptr;
        const std::optional<LibraryColumn> target =
            payload ? dropTargetAt(drop->position().toPoint(), *payload, &groupRow) : std::nullopt;
        if (!target) {
            drop->ignore();
            return true;
        }
        const bool copy = drop->modifiers() & Qt::ControlModifier;
        drop->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        drop->accept();
        // Runs after the event has been answered, and the target is held by value, so it does not
        // depend on row widgets that the change may replace.
        m_state.dropLibraryItems(*payload, *target, copy);
        return true;
    }
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

} // namespace dorvalink::workspace
