/*
 * Draws either a fixed arc for a known fraction or a circling arc when there is no value. The
 * setters store state and request a repaint; a timer advances the phase only while the ring is
 * visible and has no value, so updateSpinning must run whenever either changes.
 */
#include "shell/kit/progress_ring.h"

#include "shell/kit/app_palette.h"

#include <QPainter>

#include <algorithm>

namespace dorvalink::shell {

namespace {

constexpr int kFrameMs = 16;
constexpr int kPhasesPerTurn = 90; // about 1.4 s a turn

} // namespace

ProgressRing::ProgressRing(int side, QWidget* parent)
    : QWidget(parent), m_side(side), m_strokeWidth(std::max(2.0, side / 10.0))
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % kPhasesPerTurn;
        update();
    });
    m_spin.setInterval(kFrameMs);
}

void ProgressRing::setValue(std::optional<double> fraction)
{
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    m_value = fraction;
    updateSpinning();
    update();
}

void ProgressRing::setColor(QColor color)
{
    m_color = std::move(color);
    update();
}

void ProgressRing::setStrokeWidth(double width)
{
    m_strokeWidth = width;
    update();
}

void ProgressRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateSpinning();
}

void ProgressRing::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateSpinning();
}

void ProgressRing::updateSpinning()
{
    if (isVisible() && !m_value)
        m_spin.start();
    else
        m_spin.stop();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the stroke falls outside the path, so the inset keeps it from being cut at the widget's
    // edge.
    const double inset = m_strokeWidth / 2 + 0.5;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QColor color = m_color.value_or(amberAccent());
    QPen pen(color, m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);

    if (m_value) {
        QColor track = color;
        track.setAlphaF(0.2);
        painter.setPen(QPen(track, m_strokeWidth));
        painter.drawEllipse(ring);
        painter.setPen(pen);
        // Starts at the top and runs clockwise, hence the minus: 0.25 gives -1440, a quarter turn.
        painter.drawArc(ring, 90 * 16, -qRound(*m_value * 360 * 16));
        return;
    }
    // A quarter-and-a-bit arc going round; angles in 1/16 degree, counter-clockwise positive.
    painter.setPen(pen);
    // Each phase moves 64 units, or 4 degrees. As 90 phases make exactly 5760, the wrap to zero
    // shows no jump.
    const int start = 90 * 16 - m_phase * (360 * 16 / kPhasesPerTurn);
    painter.drawArc(ring, start, -100 * 16);
}

} // namespace dorvalink::shell
