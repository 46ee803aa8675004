// The page viewer's region inside the preview panel (filled in by the page viewer).

#include "workspace/screen/panel_slots.h"

namespace dorvalink::workspace {

QWidget* buildExpandedPageView(WorkspaceScreenState&, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("expanded-preview"));
    return view;
}

} // namespace dorvalink::workspace
