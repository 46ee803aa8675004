/*
 * Lays out an icon beside a wrapping, mouse-selectable text on a rounded background tinted from
 * the same colour.
 */
#include "shell/kit/info_chip.h"

#include "shell/kit/app_icon.h"

#include <QHBoxLayout>
#include <QLabel>

namespace dorvalink::shell {

InfoChip::InfoChip(const QString& icon, const QColor& color, const QString& text, QWidget* parent)
    : QFrame(parent), m_text(new QLabel(text, this))
{
    setObjectName(QStringLiteral("info-chip"));
    // The rule selects by object name, so the background and rounding stay off the text label,
    // which is a QFrame too.
    setStyleSheet(QStringLiteral("#info-chip{background:rgba(%1,%2,%3,0.08);border-radius:10px}")
                      .arg(color.red())
                      .arg(color.green())
                      .arg(color.blue()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    // Top alignment keeps the icon level with the first line when the text wraps.
    row->addWidget(new AppIcon(icon, 19.0, color, this), 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(color.name()));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
}

} // namespace dorvalink::shell
