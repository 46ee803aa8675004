// The task watermark panel's region (filled in by the task panel).

#include "workspace/screen/panel_slots.h"

namespace dorvalink::workspace {

QWidget* buildTaskWatermarkPanel(WorkspaceScreenState&, QWidget* parent)
{
    return makePanelPlaceholder(QStringLiteral("workspace-watermark-panel"), QStringLiteral("워터마크"),
                                QStringLiteral("approval_outlined"), nullptr, nullptr, parent);
}

} // namespace dorvalink::workspace
