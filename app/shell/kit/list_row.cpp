/*
 * Paints a whole list row by hand on top of the plain button behaviour: the constructor sets up
 * name, tooltip, focus and font, the size hints measure the label in that font, and paintEvent
 * picks the fill from the button's state.
 */
#include "shell/kit/list_row.h"

#include "shell/kit/app_theme.h"
#include "shell/kit/text_size.h"

#include <QPainter>

namespace dorvalink::shell {

namespace {

constexpr int kSidePadding = 12;
constexpr int kVerticalPadding = 10;
constexpr int kMinimumHeight = 40;
constexpr double kCornerRadius = 6;

} // namespace

ListRow::ListRow(const QString& label, const QString& automationKey, QWidget* parent)
    : QAbstractButton(parent), m_label(label)
{
    setObjectName(automationKey);
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTextSize(this, 13);
}

QSize ListRow::sizeHint() const
{
    // A label 100 wide in a font 16 high gives 124 by 40, because 16 + 20 stays below the minimum
    // height.
    return {fontMetrics().horizontalAdvance(m_label) + 2 * kSidePadding,
            qMax(kMinimumHeight, fontMetrics().height() + 2 * kVerticalPadding)};
}

// The width leaves out the label, so a layout may squeeze the row and paintEvent elides.
QSize ListRow::minimumSizeHint() const { return {2 * kSidePadding, sizeHint().height()}; }

void ListRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void ListRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

void ListRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors colors = themeColorsOf(this);
    if (isDown() || hasFocus() || underMouse()) {
        painter.setPen(Qt::NoPen);
        // Pressed or focused wins over hovered when both apply.
        painter.setBrush(isDown() || hasFocus() ? colors.focus : colors.control);
        painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    }
    painter.setPen(colors.onSurface);
    QString line = m_label;
    // A line break in the data would otherwise split the drawn text into lines.
    line.replace(u'\n', u' ');
    const QRect textBox = rect().adjusted(kSidePadding, 0, -kSidePadding, 0);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(line, Qt::ElideRight, textBox.width()));
}

} // namespace dorvalink::shell
