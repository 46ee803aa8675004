/*
 * Packs each save into a job that owns its store and data and hands it to a chain, which decides
 * when it runs. A commit occupies the library and recipe chains together, while the active id has
 * a chain that commits do not touch.
 */
#include "data/workspace_saves.h"

#include "common/errors.h"
#include "data/contact_library_storage.h"
#include "data/preset_store.h"
#include "data/workspace_preference_keys.h"
#include "data/workspace_store.h"
#include "localization/korean_translation.h"

namespace dorvalink::data {

WorkspaceSaves::WorkspaceSaves() : m_commitCount(std::make_shared<quint64>(0)) {}

void WorkspaceSaves::queueLibrarySave(StorePtr store, const ContactLibrary& library, const QStringList& taskContactIds,
                                      FailureHandler onFailure)
{
    QStringList task = taskContactIds;
    task.removeDuplicates(); // keeps each id at its first place
    QString text = libraryStorageText(library, task);
    // The job keeps the count as it was when queued beside a pointer to the live one. Queued at 0
    // and reached after a commit has made it 1, it ends without writing. Sharing the counter also
    // spares the job a pointer to this object, which it may outlive.
    auto job = [store = std::move(store), text = std::move(text), commitCount = m_commitCount,
                queuedAt = *m_commitCount]() -> QCoro::Task<void> {
        if (*commitCount != queuedAt)
            co_return;
        const bool done = co_await store->setString(kContactLibraryKey, text);
        if (!done)
            throw StateError(shell::translateForState(QStringLiteral("저장 공간을 확인해주세요.")));
    };
    m_libraryChain.enqueue(std::move(job), std::move(onFailure));
}

void WorkspaceSaves::queueActivePresetSave(StorePtr store, std::optional<QString> activePresetId,
                                           FailureHandler onFailure)
{
    // No commit count is compared here, because a commit does not write the active id; an id
    // queued while one runs is still stored.
    auto job = [store = std::move(store), id = std::move(activePresetId)]() {
        return PresetStore(store).saveActivePresetId(id);
    };
    m_activePresetChain.enqueue(std::move(job), std::move(onFailure));
}

QCoro::Task<void> WorkspaceSaves::saveRecipes(StorePtr store, std::function<SavedPresets()> build,
                                              std::function<void(const SavedPresets&)> onSaved)
{
    auto job = [store = std::move(store), build = std::move(build),
                onSaved = std::move(onSaved)]() -> QCoro::Task<void> {
        const SavedPresets presets = build();
        co_await PresetStore(store).savePresets(presets);
        // Reached only if savePresets did not throw, so a refused write never gets to the
        // callback.
        onSaved(presets);
    };
    return m_recipeChain.run(std::move(job));
}

QCoro::Task<void> WorkspaceSaves::commitWorkspace(StorePtr store, WorkspaceBundle bundle,
                                                  std::function<void()> applyCommitted)
{
    auto job = [store = std::move(store), bundle = std::move(bundle), applyCommitted = std::move(applyCommitted),
                commitCount = m_commitCount]() -> QCoro::Task<void> {
        co_await WorkspaceStore(store).commitImportedWorkspace(bundle);
        // Raised before the callback: a library save queued from inside `applyCommitted` takes the
        // new count and is written, while those still waiting from before are dropped.
        ++*commitCount;
        applyCommitted();
    };
    // Both chains are held because the commit writes both keys and reads them back; a library or
    // recipe save landing in between would make that comparison fail.
    return SaveChain::runOnAll({&m_libraryChain, &m_recipeChain}, std::move(job));
}

} // namespace dorvalink::data
