#pragma once

#include "export/export_job.h"
#include "export/export_run.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace dorvalink::exporting {

// Hears every failed job that was not cancelled, after the run's flags were set.
using ExportFailureHandler = std::function<void(const ExportJob& job, std::exception_ptr error)>;

// Runs the jobs under `run`, saving and counting them one after another in job order; with `lookAhead`, the
// next job's output is made while the current one is saved, and the run's counts, failures, stops and
// snapshots stay those of a run one job after another. A cancelled job ends the batch quietly; a full disk or
// a processing limit ends it after the failure is recorded; any other failure is recorded and the batch goes
// on. `onProgress` is called before the first job and after every attempted one. At most 500 jobs, and one
// batch per run; both are programming errors reported as StateError before anything runs. The batch shares
// the run with whoever started it, so it stays sound when they let go of it mid-run.
QCoro::Task<void> runExportBatch(std::shared_ptr<ExportRun> run, std::vector<ExportJobRef> jobs,
                                 ExportFailureHandler onFailure, std::function<void()> onProgress,
                                 ExportLookAhead lookAhead = {});

} // namespace dorvalink::exporting
