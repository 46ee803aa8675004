// The bottom bar's region (filled in by the bottom bar).

#include "workspace/screen/panel_slots.h"

#include "workspace/screen/workspace_layout.h"

namespace dorvalink::workspace {

QWidget* buildBottomBar(WorkspaceScreenState&, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("workspace-bottom-bar"));
    bar->setFixedHeight(kBottomBarHeight);
    return bar;
}

} // namespace dorvalink::workspace
