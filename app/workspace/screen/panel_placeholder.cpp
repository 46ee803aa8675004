/*
 * Wraps a body widget, or an empty one when none is given, in a titled section panel whose object
 * name is the automation key, so that it can be looked up by that key.
 */
#include "workspace/screen/panel_slots.h"

#include "localization/korean_translation.h"
#include "shell/kit/section_panel.h"

namespace dorvalink::workspace {

QWidget* makePanelPlaceholder(const QString& automationKey, const QString& koreanTitle, const QString& icon,
                              QWidget* trailing, QWidget* body, QWidget* parent)
{
    shell::SectionPanelParts parts;
    parts.title = shell::translateForState(koreanTitle);
    parts.leadingIcon = icon;
    parts.trailing = trailing;
    parts.body = body ? body : new QWidget;
    auto* panel = new shell::SectionPanel(parts, parent);
    panel->setObjectName(automationKey);
    return panel;
}

} // namespace dorvalink::workspace
