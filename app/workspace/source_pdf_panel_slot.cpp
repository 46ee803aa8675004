// The source PDF list panel's region.

#include "workspace/panel_slots.h"

#include "workspace/sources/source_pdf_panel.h"

namespace dorvalink::workspace {

QWidget* buildSourcePdfPanel(const WorkspaceDocument& document, SourcePdfController& sources,
                             const ExportController& exports, QWidget* parent)
{
    return new SourcePdfPanel(document, sources, exports, parent);
}

} // namespace dorvalink::workspace
