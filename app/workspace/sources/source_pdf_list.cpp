/*
 * Draws the listed paths as rows and reports presses, removals and focus changes as signals,
 * without changing the list itself. The model keeps the paths and the selected path, the delegate
 * reads both through roles while painting, and the view tracks one hovered row for its single
 * remove button. Pointer, focus, scroll and row changes all pass through hoverRow, which is what
 * shows, moves or hides that button.
 */
#include "workspace/sources/source_pdf_list.h"

#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/translated_texts.h"
#include "workspace/sources/source_pdf_check.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

constexpr int kIconSide = 18;
constexpr int kPaddingX = 10;
constexpr int kIconGap = 10;
constexpr int kRemoveSide = 24;
constexpr int kScrollAnimationMs = 80;

// One Bézier piece from (0, 0) to (1, 1); its second control point already has the final height,
// so the motion slows down into its end.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

// The selection is held as a path, not as a row number, so rows inserted or removed above it do
// not shift it.
void SourcePdfListModel::setSelectedPath(const std::optional<QString>& path)
{
    if (path == m_selected)
        return;
    const std::optional<QString> previous = m_selected;
    // The new path must be stored before the refreshes: a view answers dataChanged by reading
    // kSelectedRole again, and the old row has to read as unselected by then.
    m_selected = path;
    refreshRowOf(previous);
    refreshRowOf(m_selected);
}

void SourcePdfListModel::refreshRowOf(const std::optional<QString>& path)
{
    if (!path)
        return;
    // A path that is not listed gives -1 and needs no repaint, as when the selected file has just
    // been removed.
    const qsizetype row = texts().indexOf(*path);
    if (row >= 0)
        Q_EMIT dataChanged(index(int(row)), index(int(row)));
}

QVariant SourcePdfListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= texts().size())
        return {};
    const QString& path = texts()[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return sourcePdfDisplayName(path);
    case Qt::ToolTipRole:
    case kPathRole:
        return path;
    case kSelectedRole:
        // With no selection the optional is empty and equals no path, so every row reads as
        // unselected.
        return m_selected == path;
    default:
        return {};
    }
}

QSize SourcePdfRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The gap above each row belongs to its item, so that item i starts at i × (row + gap).
    return {option.rect.width(), kSourceRowHeight + kSourceRowGap};
}

void SourcePdfRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = index.data(SourcePdfListModel::kSelectedRole).toBool();
    const shell::ThemeColors colors = shell::themeColorsOf(option.widget);
    const shell::AppPalette extra = shell::appPaletteOf(option.widget);
    // The item includes the gap, the drawn row does not: an item from y 96 with 48 pixels paints
    // its row from 98 to 143.
    const QRect row = option.rect.adjusted(0, kSourceRowGap, 0, 0);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        QPainterPath background;
        background.addRoundedRect(QRectF(row), 6, 6);
        painter->fillPath(background, shell::amberAccent());
    }
    const QColor ink = selected ? extra.ink : colors.onSurface;
    const QRectF icon(row.left() + kPaddingX, row.center().y() - kIconSide / 2.0 + 0.5, kIconSide, kIconSide);
    shell::paintAppIcon(*painter, QStringLiteral("description_outlined"), icon, selected ? extra.ink : extra.mutedText,
                        selected ? shell::amberAccent() : colors.surface);

    QFont font = option.font;
    font.setBold(selected);
    painter->setFont(font);
    painter->setPen(ink);
    // Room for the remove button is kept even while it is hidden, so a name is not shortened anew
    // on hover. In a row 300 wide the text starts at 38 and is 300 - 38 - 34 = 228 wide.
    const QRect text = row.adjusted(kPaddingX + kIconSide + kIconGap, 0, -(kPaddingX + kRemoveSide), 0);
    const QString name = index.data(Qt::DisplayRole).toString();
    // The width is measured with the font just set, because bold text needs more room than the
    // option's own font would suggest.
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(name, Qt::ElideRight, text.width()));
    painter->restore();
}

SourcePdfList::SourcePdfList(QWidget* parent)
    : QListView(parent), m_model(new SourcePdfListModel(this)), m_remove(nullptr)
{
    setModel(m_model);
    setItemDelegate(new SourcePdfRowDelegate(this));
    // Lets the view reuse one measured size for all rows, which holds only as long as sizeHint
    // gives every row the same height.
    setUniformItemSizes(true);
    // The selected row comes from the model's kSelectedRole; the view's own selection would be a
    // second, competing state.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a mouse button is held, and the remove button
    // could not follow the pointer.
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QListView{background:transparent}"));

    // The row is read at the moment of the click, so one button serves whichever row it floats
    // over. As a child of the viewport it shares the coordinates of rowRect.
    m_remove = shell::appIconButton(QStringLiteral("close"), [this] {
        if (m_removeRow >= 0)
            Q_EMIT removeRequested(m_removeRow);
    }, {QString(), QStringLiteral("source-pdf-remove"), 16, 0}, viewport());
    (new shell::TranslatedTexts(m_remove))->setToolTip(m_remove, QStringLiteral("제거"));
    m_remove->setFixedSize(kRemoveSide, kRemoveSide);
    m_remove->setFocusPolicy(Qt::TabFocus);
    m_remove->hide();
    m_remove->installEventFilter(this);

    // Rows move under a still pointer when the list changes or scrolls: the button follows its row or goes.
    const auto forget = [this] { hoverRow(-1); };
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, forget);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, forget);
}

void SourcePdfList::animateScrollTo(double offset)
{
    QScrollBar* bar = verticalScrollBar();
    // With a range of 0 to 500, an offset of 523.7 rounds to 524 and is clamped to 500; if the bar
    // already stands there, no animation starts.
    const int target = std::clamp(int(std::lround(offset)), bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(kScrollAnimationMs);
    animation->setEasingCurve(easeOut());
    // No start value is set, so the motion begins wherever the bar stands when it starts.
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool SourcePdfList::viewportEvent(QEvent* event)
{
    // A remove button reached by keyboard stays when the pointer leaves; hiding it would take the
    // focus away from it.
    if (event->type() == QEvent::Leave && !m_remove->hasFocus())
        hoverRow(-1);
    return QListView::viewportEvent(event);
}

void SourcePdfList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        Q_EMIT rowPressed(index.row());
    // The base class is not called, so a press changes neither the view's current item nor its
    // selection; the receiver of rowPressed decides what it means.
    event->accept();
}

void SourcePdfList::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    hoverRow(index.isValid() ? index.row() : -1);
    QListView::mouseMoveEvent(event);
}

void SourcePdfList::leaveEvent(QEvent* event)
{
    if (!m_remove->hasFocus())
        hoverRow(-1);
    QListView::leaveEvent(event);
}

void SourcePdfList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void SourcePdfList::focusOutEvent(QFocusEvent* event)
{
    Q_EMIT focusChanged(false);
    // The button stays if the focus moved on to it or the pointer is still over the rows;
    // otherwise nothing points at its row any more.
    if (!m_remove->hasFocus() && !viewport()->underMouse())
        hoverRow(-1);
    QListView::focusOutEvent(event);
}

void SourcePdfList::hoverRow(int row)
{
    // Mouse moves within one row end here. After a list change or a scroll the row is -1, so the
    // next move places the button afresh.
    if (row == m_removeRow)
        return;
    m_removeRow = row;
    placeRemoveButton();
}

void SourcePdfList::placeRemoveButton()
{
    if (m_removeRow < 0 || m_removeRow >= m_model->rowCount()) {
        m_remove->hide();
        return;
    }
    const QRect row = rowRect(m_removeRow);
    // For a row from y 2 to 47, center() rounds to 24 and the button starts at 24 - 12 + 1 = 13,
    // leaving 11 pixels above and below.
    m_remove->move(row.right() - kRemoveSide - 6, row.center().y() - kRemoveSide / 2 + 1);
    m_remove->show();
    m_remove->raise();
}

} // namespace dorvalink::workspace
