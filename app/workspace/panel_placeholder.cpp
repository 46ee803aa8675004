/*
 * Assembles a section panel from an icon, a trailing widget and a body, and names it with the
 * automation key. The title is set through a TranslatedTexts object created on the panel, not as a
 * fixed string.
 */
#include "workspace/panel_slots.h"

#include "shell/kit/section_panel.h"
#include "shell/kit/translated_texts.h"

namespace dorvalink::workspace {

QWidget* makePanelPlaceholder(const QString& automationKey, const QString& koreanTitle, const QString& icon,
                              QWidget* trailing, QWidget* body, QWidget* parent)
{
    shell::SectionPanelParts parts;
    parts.leadingIcon = icon;
    parts.trailing = trailing;
    // A null body is replaced by an empty widget, so the panel gets one in either case.
    parts.body = body ? body : new QWidget;
    auto* panel = new shell::SectionPanel(parts, parent);
    panel->setObjectName(automationKey);
    (new shell::TranslatedTexts(panel))->setText(panel->titleLabel(), koreanTitle);
    return panel;
}

} // namespace dorvalink::workspace
