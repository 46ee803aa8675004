#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace dorvalink::exporting {

// What is left of a job once its output is made: saving it. Saves run one after another in job order.
using ExportJobSave = std::function<QCoro::Task<void>()>;

// One planned output: the per-text folder it goes into, and the work that makes it and answers the step that
// saves it (empty when making it left nothing to save). Jobs are told apart by identity (the run labels its
// failures by job), so they are handled through ExportJobRef.
struct ExportJob {
    QString folderPath;
    std::function<QCoro::Task<ExportJobSave>()> make;
};

using ExportJobRef = std::shared_ptr<const ExportJob>;

inline ExportJobRef makeExportJob(QString folderPath, std::function<QCoro::Task<ExportJobSave>()> make)
{
    return std::make_shared<const ExportJob>(ExportJob{std::move(folderPath), std::move(make)});
}

// Lets the batch make the next output while the current one is saved. `hold` is called just before the next
// job starts ahead: what that job shows (its file name, its stages) waits from then on. `release(true)` is
// called once the current output is counted, and shows what waited, in order; `release(false)` when the run
// ends there, and drops it together with the output made ahead. Without `hold`, jobs run one after another.
struct ExportLookAhead {
    std::function<void()> hold;
    std::function<void(bool show)> release;
};

// A job whose one step makes and saves its output.
ExportJobRef makeOneStepExportJob(QString folderPath, std::function<QCoro::Task<void>()> produce);

} // namespace dorvalink::exporting
