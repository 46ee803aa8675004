/*
 * Stops a run and tallies its outputs per folder. Planning gives each folder key an index into the
 * tallies, and completion finds the tally again through that key, so a folder must be planned
 * before its completions count.
 */
#include "export/export_run.h"

namespace dorvalink::exporting {

void ExportRun::requestStop()
{
    if (m_finished)
        return;
    m_stopRequested = true;
    m_engineCancel->cancel();
}

QStringList ExportRun::completedFolders() const
{
    QStringList paths;
    for (const FolderTally& folder : m_folders) {
        if (folder.completed > 0 && folder.completed == folder.planned)
            paths.append(folder.path);
    }
    return paths;
}

void ExportRun::planFolder(const QString& folderPath)
{
    const QString key = folderKey(folderPath);
    // Taken before the push, the size is the new tally's index.
    std::size_t index = m_folders.size();
    if (const auto found = m_folderIndex.constFind(key); found != m_folderIndex.cend()) {
        index = *found;
    } else {
        m_folderIndex.insert(key, index);
        m_folders.push_back({});
    }
    FolderTally& folder = m_folders[index];
    folder.path = folderPath;
    ++folder.planned;
}

void ExportRun::completeFolder(const QString& folderPath)
{
    const auto found = m_folderIndex.constFind(folderKey(folderPath));
    if (found != m_folderIndex.cend())
        ++m_folders[*found].completed;
}

} // namespace dorvalink::exporting
