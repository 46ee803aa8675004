#pragma once

#include "export/export_job.h"
#include "export/export_run_values.h"

#include <exception>

namespace dorvalink::exporting {

// Records one failed output: a failure line with the job's label and the error's user text, and for a
// processing limit the advice the dialog shows, naming the source and page that hit it where known. Logs the fixed line "PDF export failed" (nothing about
// the file or the error, which may name private paths).
void recordExportFailure(ExportRunValues& values, const ExportJob& job, const std::exception_ptr& error);

} // namespace dorvalink::exporting
