// The source PDF list panel's region (filled in by the source PDF panel).

#include "workspace/screen/panel_slots.h"

namespace dorvalink::workspace {

QWidget* buildSourcePdfPanel(WorkspaceScreenState&, QWidget* parent)
{
    return makePanelPlaceholder(QStringLiteral("workspace-pdf-panel"), QStringLiteral("PDF 파일"),
                                QStringLiteral("description_outlined"), nullptr, nullptr, parent);
}

} // namespace dorvalink::workspace
