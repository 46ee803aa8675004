/*
 * Replaces the drawing of check boxes, item view checks and radio buttons, and leaves everything
 * else to Fusion. drawPrimitive sorts out the element, prepares the painter and hands over to one
 * of two paint functions. These work only from the option's rectangle, state and palette, so the
 * same code serves real widgets and items in a view.
 */
#include "shell/kit/app_style.h"

#include "shell/kit/app_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace dorvalink::shell {

namespace {

constexpr double kOutlineTint = 0.45;

QRectF centredSquare(const QRect& rect)
{
    // One pixel is given up so that the outline, drawn half outside its path, stays within the
    // rectangle: 16 pixels give a 15 pixel square from 0.5 to 15.5.
    const double side = qMin(rect.width(), rect.height()) - 1.0;
    QRectF square(0, 0, side, side);
    square.moveCenter(QRectF(rect).center());
    return square;
}

QColor outlineColor(const QPalette& palette)
{
    // Less than halfway to the text colour, so an empty indicator is visible but weaker than a
    // filled one.
    return lerpColor(palette.color(QPalette::Base), palette.color(QPalette::Text), kOutlineTint);
}

void paintCheckIndicator(const QStyleOption& option, QPainter& painter)
{
    const QPalette& palette = option.palette;
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool on = option.state & QStyle::State_On;
    // The partly checked state is filled like the checked one, but gets a dash instead of a tick.
    const bool partly = option.state & QStyle::State_NoChange;
    const QRectF box = centredSquare(option.rect);
    const QColor accent = enabled ? palette.color(QPalette::Highlight) : palette.color(QPalette::Disabled, QPalette::Text);

    painter.setPen(QPen((on || partly) ? accent : outlineColor(palette), 1.0));
    painter.setBrush((on || partly) ? QBrush(accent) : Qt::NoBrush);
    painter.drawRoundedRect(box, 2.5, 2.5);
    if (!on && !partly)
        return;
    // The stroke grows with the box, about 2.1 for a side of 15, and stays at 1.5 for sides below
    // 10.5.
    QPen mark(palette.color(QPalette::HighlightedText), qMax(1.5, box.width() / 7.0));
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    painter.setPen(mark);
    // A margin of 22% on each side leaves 56% of the box for the mark, 8.4 of 15 pixels.
    const QRectF inner = box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22, -box.height() * 0.22);
    QPainterPath path;
    if (partly) {
        path.moveTo(inner.left(), inner.center().y());
        path.lineTo(inner.right(), inner.center().y());
    } else {
        path.moveTo(inner.left(), inner.center().y());
        path.lineTo(inner.left() + inner.width() * 0.38, inner.bottom() - inner.height() * 0.08);
        path.lineTo(inner.right(), inner.top() + inner.height() * 0.1);
    }
    painter.drawPath(path);
}

void paintRadioIndicator(const QStyleOption& option, QPainter& painter)
{
    const QPalette& palette = option.palette;
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool on = option.state & QStyle::State_On;
    const QRectF ring = centredSquare(option.rect);
    const QColor accent = enabled ? palette.color(QPalette::Highlight) : palette.color(QPalette::Disabled, QPalette::Text);

    painter.setPen(QPen(on ? accent : outlineColor(palette), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen width, which keeps the 1.5 pixel stroke inside the square.
    painter.drawEllipse(ring.adjusted(0.75, 0.75, -0.75, -0.75));
    if (!on)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    // Leaves a dot 44% as wide as the square, 6.6 of 15 pixels.
    const double inset = ring.width() * 0.28;
    painter.drawEllipse(ring.adjusted(inset, inset, -inset, -inset));
}

} // namespace

// The proxy takes ownership of the Fusion style created here.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck && element != PE_IndicatorRadioButton) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The paint functions change pen, brush and render hint, so the state is saved to keep these
    // from leaking into the caller's later drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (element == PE_IndicatorRadioButton)
        paintRadioIndicator(*option, *painter);
    else
        paintCheckIndicator(*option, *painter);
    painter->restore();
}

} // namespace dorvalink::shell
