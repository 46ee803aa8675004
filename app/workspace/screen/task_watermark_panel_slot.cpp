// The task watermark panel's region.

#include "workspace/screen/panel_slots.h"

#include "workspace/task/task_watermark_panel.h"

namespace dorvalink::workspace {

QWidget* buildTaskWatermarkPanel(WorkspaceScreenState& state, QWidget* parent)
{
    return new TaskWatermarkPanel(state, parent);
}

} // namespace dorvalink::workspace
