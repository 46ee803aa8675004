// The source PDF list panel's region.

#include "workspace/screen/panel_slots.h"

#include "workspace/sources/source_pdf_panel.h"

namespace dorvalink::workspace {

QWidget* buildSourcePdfPanel(WorkspaceScreenState& state, QWidget* parent)
{
    return new SourcePdfPanel(state, parent);
}

} // namespace dorvalink::workspace
