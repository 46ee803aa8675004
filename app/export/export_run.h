#pragma once

#include "engine/engine_cancel_group.h"
#include "export/export_job.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace dorvalink::exporting {

// The shared state of one export run: the stop flag that the stop button, a window close and the screen's
// disposal set, and the counts the progress dialog and the summary read. Only the batch changes the
// counts; they only grow.
class ExportRun {
public:
    // Asks the run to stop; ignored once the batch has finished. The engine job in flight is cancelled
    // where it stands.
    void requestStop();
    // Every engine operation of the run's stamping is watched by this group (the stamp run's options).
    const engine::EngineCancelGroupPtr& engineCancel() const { return m_engineCancel; }

    bool stopRequested() const { return m_stopRequested; }
    bool finished() const { return m_finished; }
    bool interrupted() const { return m_interrupted; }
    bool started() const { return m_started; }
    int attempted() const { return m_attempted; }
    int completed() const { return m_completed; }
    int planned() const { return m_planned; }
    int failed() const { return m_failed; }
    bool diskFull() const { return m_diskFull; }
    bool limitStopped() const { return m_limitStopped; }

    bool wasStopped() const { return m_stopRequested && (m_attempted < m_planned || m_interrupted); }
    int notAttempted() const { return m_planned - m_attempted; }
    // Folders that differ only in letter case count as one.
    int folderCount() const { return static_cast<int>(m_folders.size()); }
    // The folders whose every planned output was saved, in planning order, as the last job wrote them.
    QStringList completedFolders() const;

    static QString folderKey(const QString& folderPath) { return folderPath.toLower(); }

private:
    struct FolderTally {
        QString path;
        int planned = 0;
        int completed = 0;
    };

    // The batch (export_batch.h) is the only writer of the counts.
    friend QCoro::Task<void> runExportBatch(std::shared_ptr<ExportRun>, std::vector<ExportJobRef>,
                                            std::function<void(const ExportJob&, std::exception_ptr)>,
                                            std::function<void()>, ExportLookAhead);

    void planFolder(const QString& folderPath);
    void completeFolder(const QString& folderPath);

    bool m_stopRequested = false;
    bool m_finished = false;
    bool m_interrupted = false;
    bool m_started = false;
    int m_attempted = 0;
    int m_completed = 0;
    int m_planned = 0;
    int m_failed = 0;
    bool m_diskFull = false;
    bool m_limitStopped = false;
    std::vector<FolderTally> m_folders; // in planning order
    engine::EngineCancelGroupPtr m_engineCancel = std::make_shared<engine::EngineCancelGroup>();
    QHash<QString, std::size_t> m_folderIndex;
};

} // namespace dorvalink::exporting
