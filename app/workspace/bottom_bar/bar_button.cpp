/*
 * Draws a button from its own background and label plus two child widgets, an icon and a ring,
 * that share one square at the left. Setters store state and then ask for a new layout, placement
 * or repaint as needed. Measuring and painting use the same padding, icon side and gap, so the
 * size hint matches what labelArea() leaves for the text. Colours follow from the look, the
 * enabled state and the progress flag, and recolour() passes them to the children.
 */
#include "workspace/bottom_bar/bar_button.h"

#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/progress_ring.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dorvalink::workspace {

namespace {

constexpr int kFlatPadding = 6;
constexpr int kAccentPadding = 12;
constexpr int kIconGap = 5;
constexpr double kCornerRadius = 6.0;
constexpr int kSpinnerStroke = 2;

} // namespace

BarButton::BarButton(Look look, const QString& automationKey, int iconSide, QSize minimumSide, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_iconSide(iconSide), m_minimumSide(minimumSide)
{
    setObjectName(automationKey);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click leaves the keyboard focus where it was (a text field keeps it).
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_icon = new shell::AppIcon(QString(), iconSide, std::nullopt, this);
    // Lets clicks on the icon fall through to the button beneath.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner = new shell::ProgressRing(iconSide, this);
    m_spinner->setStrokeWidth(kSpinnerStroke);
    m_spinner->hide();
    // Needs both children to exist, as it colours each of them.
    recolour();
}

void BarButton::setIconName(const QString& identifier)
{
    m_spinner->hide();
    m_icon->setIdentifier(identifier);
    m_icon->show();
    placeIcon();
}

void BarButton::showSpinner(int side)
{
    m_icon->hide();
    m_spinner->setFixedSize(side, side);
    m_spinner->show();
    // The ring's size has just changed, so it must be centred again.
    placeIcon();
}

void BarButton::setLabel(const QString& label, Qt::TextElideMode elide)
{
    if (label == m_label && elide == m_elide)
        return;
    m_label = label;
    m_elide = elide;
    setAccessibleName(label);
    // The size hint depends on the label's width, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void BarButton::setReportsProgress(bool reports)
{
    if (reports == m_reportsProgress)
        return;
    m_reportsProgress = reports;
    recolour();
}

QString BarButton::shownLabel() const
{
    return fontMetrics().elidedText(m_label, m_elide, labelArea().width());
}

bool BarButton::isSpinnerShown() const
{
    // Asks whether the ring itself was hidden, so the answer holds even while the button is not on
    // screen; isVisible() would then be false.
    return !m_spinner->isHidden();
}

QString BarButton::iconName() const
{
    return m_icon->identifier();
}

QSize BarButton::sizeHint() const
{
    // Whole pixels rounded up: a width rounded down would make the label's own elision cut its last letter.
    const int labelWidth = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_label)));
    // A flat button with an icon side of 16 and a label 57.3 wide gives 6 + 16 + 5 + 58 + 6 = 91,
    // unless the minimum side is wider.
    const int width = padding() + m_iconSide + kIconGap + labelWidth + padding();
    const int height = std::max(m_minimumSide.height(), fontMetrics().height() + 8);
    return {std::max(width, m_minimumSide.width()), height};
}

QSize BarButton::minimumSizeHint() const
{
    // A flat button may give up its label's end; the accent button always shows all of it.
    if (m_look == Look::accent)
        return sizeHint();
    // Reserves twice the font height after the icon: with an icon side of 16 and a font height of
    // 17, 6 + 16 + 5 + 34 = 61.
    return {std::max(m_minimumSide.width(), padding() + m_iconSide + kIconGap + fontMetrics().height() * 2),
            sizeHint().height()};
}

int BarButton::padding() const
{
    return m_look == Look::accent ? kAccentPadding : kFlatPadding;
}

QRect BarButton::labelArea() const
{
    const int left = padding() + m_iconSide + kIconGap;
    // A button narrower than its icon and paddings gets a label width of zero, not a negative one.
    return {left, 0, std::max(0, width() - left - padding()), height()};
}

QColor BarButton::contentColor() const
{
    // The disabled state is decided before the look, so a disabled accent button does not get its
    // dark ink.
    if (!isEnabled())
        return m_reportsProgress ? shell::appPaletteOf(this).mutedText : shell::themeColorsOf(this).disabled;
    if (m_look == Look::accent)
        return shell::appPaletteOf(this).ink;
    return palette().color(QPalette::Highlight);
}

QColor BarButton::iconColor() const
{
    // Differs from the label's colour in one case only: disabled while reporting progress.
    return !isEnabled() && m_reportsProgress ? shell::amberAccent() : contentColor();
}

void BarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const shell::ThemeColors colors = shell::themeColorsOf(this);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel focus outline on whole pixels and keeps it inside
    // the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);

    QColor fill = Qt::transparent;
    if (m_look == Look::accent) {
        fill = isEnabled() ? shell::amberAccent() : colors.divider;
        // Pressing wins over hovering: 18% towards white when down, 10% when only hovered.
        if (isEnabled() && (m_hovered || isDown()))
            fill = shell::lerpColor(fill, Qt::white, isDown() ? 0.18 : 0.1);
    } else if (isEnabled() && (m_hovered || isDown())) {
        fill = colors.focus;
    }
    painter.fillPath(shape, fill);
    // Qt sets this window attribute once focus is moved by keyboard, so the outline stays away for
    // someone using only the mouse.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(m_look == Look::accent ? colors.onSurface : palette().color(QPalette::Highlight), 1));
        painter.drawPath(shape);
    }

    // Set again because the outline may have left its own pen on the painter.
    painter.setPen(contentColor());
    painter.setFont(font());
    painter.drawText(labelArea(), Qt::AlignLeft | Qt::AlignVCenter, shownLabel());
}

void BarButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The icon's vertical position depends on the button's height.
    placeIcon();
}

void BarButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Both events can change the colours that were handed to the children, which do not work them
    // out themselves.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        recolour();
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void BarButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void BarButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void BarButton::placeIcon()
{
    // The ring is smaller than the icon it stands for; both sit centred in the icon's square.
    for (QWidget* slot : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_spinner)}) {
        // With an icon side of 18, a flat button 32 high and a ring of 14, the ring lands at x = 6
        // + 2 = 8 and y = 9.
        const QSize side = slot == m_icon ? QSize(m_iconSide, m_iconSide) : slot->size();
        slot->setGeometry(padding() + (m_iconSide - side.width()) / 2, (height() - side.height()) / 2, side.width(),
                          side.height());
    }
}

void BarButton::recolour()
{
    const QColor color = iconColor();
    m_icon->setColor(color);
    m_spinner->setColor(color);
    update();
}

} // namespace dorvalink::workspace
