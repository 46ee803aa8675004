/*
 * Lays a remove button over the right end of a chip and decides when it can be seen and clicked.
 * Hover on the chip and focus on the button each set a flag, and refreshRemoveButton turns the two
 * flags into opacity and mouse transparency. The button stays outside the layout, so resizeEvent
 * places it by hand.
 */
#include "shell/kit/removable_chip.h"

#include "shell/kit/app_tooltip.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QToolButton>

namespace dorvalink::shell {

RemovableChip::RemovableChip(QWidget* child, std::function<void()> onRemove, const QString& removeTooltip,
                             QWidget* parent)
    : QWidget(parent), m_opacity(nullptr)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_remove = appIconButton(QStringLiteral("close"), std::move(onRemove), {removeTooltip, {}, 16, 0}, this);
    m_remove->setObjectName(QStringLiteral("removable-chip-remove"));
    m_remove->setFixedSize(24, 24);
    m_remove->setStyleSheet(QStringLiteral("QToolButton{background:palette(base);border:none;padding:0}"));
    // Fading through an effect instead of hiding keeps the button reachable by Tab, since a hidden
    // widget cannot take focus. The effect must exist before refreshRemoveButton runs below.
    m_opacity = new QGraphicsOpacityEffect(m_remove);
    m_remove->setGraphicsEffect(m_opacity);
    m_remove->installEventFilter(this);
    refreshRemoveButton();
}

void RemovableChip::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    refreshRemoveButton();
    QWidget::enterEvent(event);
}

void RemovableChip::leaveEvent(QEvent* event)
{
    m_hovered = false;
    refreshRemoveButton();
    QWidget::leaveEvent(event);
}

bool RemovableChip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_remove && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_focused = event->type() == QEvent::FocusIn;
        refreshRemoveButton();
    }
    return QWidget::eventFilter(watched, event);
}

void RemovableChip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // In a chip 100 wide and 32 high, the 24 × 24 button lands at x 76, y 4.
    m_remove->move(width() - m_remove->width(), (height() - m_remove->height()) / 2);
    m_remove->raise();
}

void RemovableChip::refreshRemoveButton()
{
    const bool shown = isRemoveButtonShown();
    m_opacity->setOpacity(shown ? 1.0 : 0.0);
    m_remove->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
}

} // namespace dorvalink::shell
