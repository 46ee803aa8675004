#pragma once

#include "engine/run/pdf_stamp_engine.h"
#include "export/export_workload.h"

namespace dorvalink::exporting {

// The pre-flight's measurements from the real components: page sizes through Qt PDF, the page list
// through the stamping engine's client, and the rasteriser's memory estimate.
ExportWorkloadProbe engineWorkloadProbe(engine::PdfStampEngine engine);

} // namespace dorvalink::exporting
