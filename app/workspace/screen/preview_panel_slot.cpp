// The preview panel's region, with the bottom bar as its last row (filled in by the preview panel).

#include "workspace/screen/panel_slots.h"

#include <QVBoxLayout>

namespace dorvalink::workspace {

QWidget* buildPreviewPanel(WorkspaceScreenState& state, QWidget* topBarSlot, QWidget* parent)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(buildBottomBar(state, body));
    return makePanelPlaceholder(QStringLiteral("workspace-preview-panel"), QStringLiteral("내보내기"),
                                QStringLiteral("file_upload_outlined"), topBarSlot, body, parent);
}

} // namespace dorvalink::workspace
