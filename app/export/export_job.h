#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace dorvalink::exporting {

// One planned output: the per-text folder it goes into and the work that makes and saves it. Jobs are
// told apart by identity (the run labels its failures by job), so they are handled through ExportJobRef.
struct ExportJob {
    QString folderPath;
    std::function<QCoro::Task<void>()> produce;
};

using ExportJobRef = std::shared_ptr<const ExportJob>;

inline ExportJobRef makeExportJob(QString folderPath, std::function<QCoro::Task<void>()> produce)
{
    return std::make_shared<const ExportJob>(ExportJob{std::move(folderPath), std::move(produce)});
}

} // namespace dorvalink::exporting
