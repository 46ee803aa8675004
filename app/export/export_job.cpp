/*
 * Fits a coroutine that does all its work at once into the two-step job.
 */
#include "export/export_job.h"

namespace dorvalink::exporting {
namespace {

// Taken by value, so the callable lives in this coroutine's frame until the awaited work ends.
QCoro::Task<ExportJobSave> produceWhole(std::function<QCoro::Task<void>()> produce)
{
    QCoro::Task<void> producing = produce();
    co_await std::move(producing);
    // The empty save makes the batch return before it starts a next job ahead.
    co_return ExportJobSave{};
}

} // namespace

ExportJobRef makeOneStepExportJob(QString folderPath, std::function<QCoro::Task<void>()> produce)
{
    return makeExportJob(std::move(folderPath), [produce = std::move(produce)] { return produceWhole(produce); });
}

} // namespace dorvalink::exporting
