// The top bar's controls (filled in by the top bar).

#include "workspace/screen/panel_slots.h"

namespace dorvalink::workspace {

QWidget* buildWorkspaceTopBar(WorkspaceScreenState&, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("workspace-top-bar"));
    bar->setFixedSize(196, 28);
    return bar;
}

} // namespace dorvalink::workspace
