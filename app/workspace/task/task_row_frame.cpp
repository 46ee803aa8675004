/*
 * Paints a task row's box from a single number, m_progress, which runs from 0 (plain) to 1
 * (selected). showSelected sets it or starts the animation that moves it, and both colours are
 * worked out from it at each paint.
 */
#include "workspace/task/task_row_frame.h"

#include "shell/kit/animation_settings.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace dorvalink::workspace {

namespace {

constexpr int kLookChangeMs = 200;
constexpr double kSelectedTint = 0.08;
constexpr double kCornerRadius = 6;

} // namespace

TaskRowFrame::TaskRowFrame(const QString& automationKey, QWidget* parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setObjectName(automationKey);
    m_animation->setDuration(kLookChangeMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
}

// The old animation is stopped first, so it cannot overwrite the new start. A frame that replaces
// one at 0.4 and is selected goes from 0.4 to 1 over the full 200 ms; if it already stands at the
// target, nothing runs.
void TaskRowFrame::showSelected(bool selected, double shownProgress)
{
    const double target = selected ? 1.0 : 0.0;
    m_animation->stop();
    m_progress = shownProgress;
    if (shell::animationsEnabled() && shownProgress != target) {
        m_animation->setStartValue(shownProgress);
        m_animation->setEndValue(target);
        m_animation->start();
    } else {
        m_progress = target;
    }
    update();
}

QColor TaskRowFrame::borderColor() const
{
    return shell::lerpColor(shell::themeColorsOf(this).divider, shell::amberAccent(), m_progress);
}

QColor TaskRowFrame::fillColor() const
{
    const QColor surface = shell::themeColorsOf(this).surface;
    // Even at full progress the fill is only 8% of the way from surface to amber; halfway through
    // it is 4%.
    return shell::lerpColor(surface, shell::lerpColor(surface, shell::amberAccent(), kSelectedTint), m_progress);
}

void TaskRowFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

} // namespace dorvalink::workspace
