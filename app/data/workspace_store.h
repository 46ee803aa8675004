#pragma once

// Commits of a whole workspace (an import, an undo or a redo) under a recovery record, so that a commit
// cut short by the end of the process is undone at the next start.

#include "data/workspace_bundle.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace dorvalink::data {

// Holds only the preferences store; made where needed. Its operations keep the store alive themselves.
class WorkspaceStore {
public:
    explicit WorkspaceStore(std::shared_ptr<platform::PreferencesStore> store) : m_store(std::move(store)) {}

    // Stores the bundle's library with its task (as given) and its recipes with its last-used settings.
    // Either both keys hold the new texts (read back and checked) and no recovery record is left, or the
    // old values are put back and the first error is raised. When putting them back fails too, that error
    // is raised and the recovery record stays for the next start.
    QCoro::Task<void> commitImportedWorkspace(WorkspaceBundle bundle) const;

    // Writes `text` under `key`, or removes the key for none (nothing is written when it is already absent).
    // Raises StateError key + " 값을 복구하지 못했습니다." when not done.
    QCoro::Task<void> restorePreference(QString key, std::optional<QString> text) const;

    // Puts back the library and the recipes of a commit that was cut short, and removes its recovery
    // record. Answers whether there was a record. An unknown record version is a FormatError and the
    // record stays.
    QCoro::Task<bool> recoverInterruptedImport() const;

private:
    std::shared_ptr<platform::PreferencesStore> m_store;
};

} // namespace dorvalink::data
