/*
 * Builds a titled panel from ready-made widgets and paints its surface and right divider. The
 * constructor fills the header row from left to right with icon, title, middle and trailing part,
 * then stacks header and body in a column. The header's colour is fixed at construction, while the
 * surface and divider colours are looked up at each paint.
 */
#include "shell/kit/section_panel.h"

#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvalink::shell {

SectionPanel::SectionPanel(const SectionPanelParts& parts, QWidget* parent)
    : QWidget(parent), m_header(new QWidget(this)), m_title(new QLabel(parts.title, m_header))
{
    setAttribute(Qt::WA_StyledBackground);
    m_header->setObjectName(QStringLiteral("section-panel-header"));
    m_header->setFixedHeight(38);
    m_header->setAttribute(Qt::WA_StyledBackground);
    // The id selector confines the background and border to the header, so its child widgets do
    // not inherit them.
    m_header->setStyleSheet(QStringLiteral("#section-panel-header{background:%1;border-bottom:1px solid palette(mid)}")
                                .arg(appPaletteOf(this).panelBackground.name()));

    auto* row = new QHBoxLayout(m_header);
    const QMargins padding = parts.headerPadding.value_or(QMargins(12, 0, parts.middle ? 3 : 12, 0));
    row->setContentsMargins(padding);
    row->setSpacing(8);
    if (!parts.leadingIcon.isEmpty())
        row->addWidget(new AppIcon(parts.leadingIcon, 18.0, std::nullopt, m_header));
    setTextSize(m_title, 13, QFont::Bold);
    if (parts.middle) {
        row->addWidget(m_title);
        row->addWidget(parts.middle, 1);
    } else {
        m_title->setWordWrap(true);
        // The two-line limit is measured from the title's font, so the text size has to be set
        // before this.
        m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2);
        row->addWidget(m_title, 1);
    }
    if (parts.trailing) {
        for (QToolButton* button : parts.trailing->findChildren<QToolButton*>())
            button->setMinimumSize(28, 28);
        // findChildren does not return the widget it is called on, so a trailing part that is
        // itself a button needs its own check.
        if (auto* button = qobject_cast<QToolButton*>(parts.trailing))
            button->setMinimumSize(28, 28);
        row->addWidget(parts.trailing);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 1, 0); // the right divider
    column->setSpacing(0);
    column->addWidget(m_header);
    if (parts.body)
        column->addWidget(parts.body, 1);
}

void SectionPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ThemeColors colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.surface);
    // Drawn after the surface fill, in the one-pixel column that the layout's right margin keeps
    // free of header and body.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), colors.divider);
}

} // namespace dorvalink::shell
