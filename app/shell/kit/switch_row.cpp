/*
 * Implements a switch that asks for a change instead of making it, and a row that extends its
 * click area to the texts beside it. A click on the row is passed to the switch, whose
 * nextCheckState hands the opposite value to the callback. The picture changes only once the
 * caller sets the new value. Setting it that way does not run the callback again, so a caller may
 * do so from inside the callback.
 */
#include "shell/kit/switch_row.h"

#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace dorvalink::shell {

AppSwitch::AppSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QAbstractButton(parent), m_onChanged(std::move(onChanged))
{
    setCheckable(true);
    setChecked(value);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

// The base button calls this on a mouse, keyboard or programmatic click, where its own version
// would toggle the checked state.
void AppSwitch::nextCheckState()
{
    // The shown value belongs to the caller: report the wish, do not flip.
    if (m_onChanged)
        m_onChanged(!isChecked());
}

void AppSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, 4, 36, 16);
    const bool on = isChecked();
    const ThemeColors theme = themeColorsOf(this);
    QColor trackColor = on ? amberAccent() : theme.outline;
    QColor thumbColor = on ? theme.surface : theme.onSurface;
    if (!isEnabled()) {
        trackColor.setAlphaF(0.38);
        thumbColor.setAlphaF(0.6);
    }
    // Painted before the track so that the focus colour shows as a pill behind it; the radius of
    // 12 is half the height of 24.
    if (hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.focus);
        painter.drawRoundedRect(rect(), 12, 12);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, 8, 8);
    // The track runs from x 2 to 38, so the 12-wide thumb covers 24 to 36 when on and 4 to 16 when
    // off, 2 away from the nearer end.
    const double thumbX = on ? track.right() - 14 : track.left() + 2;
    painter.setBrush(thumbColor);
    painter.drawEllipse(QRectF(thumbX, track.top() + 2, 12, 12));
}

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, bool value, std::function<void(bool)> onChanged,
                     const QString& automationKey, QWidget* parent)
    : QWidget(parent),
      m_switch(new AppSwitch(value, std::move(onChanged), this)),
      m_title(new QLabel(this)),
      m_subtitle(new QLabel(this))
{
    m_switch->setObjectName(automationKey);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    row->addWidget(m_switch, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    setSubtitleWarning(false);
    setTextSize(m_subtitle, 12);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    setTexts(title, subtitle);
}

void SwitchRow::setTexts(const QString& title, const QString& subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    // The title is a separate label, so the switch needs it as its own name for assistive
    // technology.
    m_switch->setAccessibleName(title);
}

void SwitchRow::setSubtitleWarning(bool warning)
{
    // The colours are written into the style sheet as fixed values, so they stay as they are until
    // the next call.
    const QColor color = warning ? themeColorsOf(this).error : appPaletteOf(this).mutedText;
    m_subtitle->setStyleSheet(QStringLiteral("QLabel{color:%1}QLabel:disabled{color:%2}")
                                  .arg(color.name(), themeColorsOf(this).disabled.name()));
}

void SwitchRow::mousePressEvent(QMouseEvent* event)
{
    // Accepting the left press makes the row receive the matching release; other buttons pass on
    // to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the texts presses the switch, as a click on a check box's label does.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        m_switch->click();
    event->accept();
}

} // namespace dorvalink::shell
