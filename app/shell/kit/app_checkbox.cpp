/*
 * Draws a check box whose value belongs to the caller: a click only reports the opposite value,
 * and the mark changes when the caller answers with setValue().
 */
#include "shell/kit/app_checkbox.h"

#include "shell/kit/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace dorvalink::shell {

AppCheckbox::AppCheckbox(bool value, std::function<void(bool)> onChanged, std::optional<QColor> fill,
                         QColor checkColor, QWidget* parent)
    : QCheckBox(parent), m_onChanged(std::move(onChanged)), m_fill(fill.value_or(QColor(0x23, 0x23, 0x23))),
      m_checkColor(std::move(checkColor))
{
    setChecked(value);
    // Without a callback nobody could act on a click, so the box is disabled and its mark takes
    // the theme's disabled colour.
    setEnabled(static_cast<bool>(m_onChanged));
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(24, 24);
}

void AppCheckbox::setValue(bool value)
{
    // Does not pass through nextCheckState(), so the callback is not called and cannot loop.
    setChecked(value);
}

QColor AppCheckbox::markColor() const
{
    return m_onChanged ? m_checkColor : themeColorsOf(this).disabled;
}

void AppCheckbox::nextCheckState()
{
    // The shown value belongs to the caller: report the wish, do not flip.
    if (m_onChanged)
        m_onChanged(!isChecked());
}

void AppCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus())
        painter.fillRect(rect(), themeColorsOf(this).focus);
    const QRectF box(3, 3, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(box, 2, 2);
    if (!isChecked())
        return;
    QPen pen(markColor(), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath mark;
    // With the box from 3 to 21 on both axes, the mark runs from (7, 12) down to (10.5, 16) and up
    // to (17, 8).
    mark.moveTo(box.left() + 4, box.center().y());
    mark.lineTo(box.left() + 7.5, box.bottom() - 5);
    mark.lineTo(box.right() - 4, box.top() + 5);
    painter.drawPath(mark);
}

} // namespace dorvalink::shell
