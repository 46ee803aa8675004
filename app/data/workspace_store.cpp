/*
 * Replaces the library and recipe texts as one unit on a store that writes one key at a time. A
 * record of both old texts is stored before the first change and removed after the last, so
 * finding one means a commit did not finish. The rollback after a failed commit and the recovery
 * of an interrupted one put the old texts back through the same `restore`.
 */
#include "data/workspace_store.h"

#include "common/errors.h"
#include "common/json.h"
#include "data/contact_library_storage.h"
#include "data/json_fields.h"
#include "data/saved_presets.h"
#include "data/workspace_preference_keys.h"

namespace dorvalink::data {

namespace {

using platform::PreferencesStore;
using StorePtr = std::shared_ptr<PreferencesStore>;

constexpr int kRecoveryRecordVersion = 1;

// None becomes null, which keeps a key that was absent apart from one holding an empty text.
Json optionalTextJson(const std::optional<QString>& text) { return text ? jsonString(*text) : Json(); }

// With library text "A" stored and no recipes, "contact" holds "A" and "presets" holds null;
// recovery then writes "A" back and removes the recipes key.
QString recoveryRecordText(const std::optional<QString>& library, const std::optional<QString>& presets)
{
    Json record = Json::object();
    record["version"] = kRecoveryRecordVersion;
    record["contact"] = optionalTextJson(library);
    record["presets"] = optionalTextJson(presets);
    return dumpJson(record);
}

// A member of the recovery record: a text, or none for null or a missing member.
std::optional<QString> recordedText(const Json& record, const char* key)
{
    const Json* member = jsonMember(record, key);
    if (isAbsentOrNull(member))
        return std::nullopt;
    if (!member->is_string())
        throw TypeError(QStringLiteral("%1 of the recovery record must be a text").arg(QLatin1String(key)));
    return jsonToQString(*member);
}

QCoro::Task<void> restore(StorePtr store, QString key, std::optional<QString> text)
{
    // Stays true when there is no text and no key, so having nothing to remove counts as restored.
    bool done = true;
    if (text)
        done = co_await store->setString(key, *text);
    else if (store->containsKey(key))
        done = co_await store->remove(key);
    if (!done)
        throw StateError(key + QStringLiteral(" 값을 복구하지 못했습니다."));
}

QCoro::Task<void> writeAndVerify(StorePtr store, QString libraryText, QString presetsText)
{
    bool written = co_await store->setString(kContactLibraryKey, libraryText);
    if (written)
        written = co_await store->setString(kPresetsKey, presetsText);
    if (!written)
        throw StateError(QStringLiteral("가져온 작업 자료를 저장하지 못했습니다."));
    // A write reported as done is still compared with what the store now holds, because once the
    // record is removed the old texts can no longer be recovered.
    if (store->value(kContactLibraryKey) != platform::PreferenceValue(libraryText)
        || store->value(kPresetsKey) != platform::PreferenceValue(presetsText))
        throw StateError(QStringLiteral("가져온 작업 자료 저장을 확인하지 못했습니다."));
    // Failing to remove the record fails the whole commit, although both new texts are in place.
    // Were it accepted, the leftover record would make the next recovery put the old texts back
    // over it.
    const bool cleaned = co_await store->remove(kRestoreRecoveryKey);
    if (!cleaned)
        throw StateError(QStringLiteral("가져오기 복구 기록을 정리하지 못했습니다."));
}

QCoro::Task<void> commit(StorePtr store, WorkspaceBundle bundle)
{
    const std::optional<QString> oldLibrary = store->getString(kContactLibraryKey);
    const std::optional<QString> oldPresets = store->getString(kPresetsKey);
    // Must be stored before either key changes. If it is refused, the commit stops with the
    // library and recipes untouched.
    const bool recorded = co_await store->setString(kRestoreRecoveryKey, recoveryRecordText(oldLibrary, oldPresets));
    if (!recorded)
        throw StateError(QStringLiteral("안전 복구 기록을 저장하지 못했습니다."));

    const QString libraryText = libraryStorageText(bundle.library, bundle.taskRecipientIds);
    const QString presetsText = dumpJson(savedPresetsToJson(SavedPresets{bundle.lastSettings, bundle.presets}));
    // The error is kept and dealt with below because C++ does not allow co_await inside a catch
    // block, and the rollback has to wait for the store.
    std::exception_ptr failure;
    try {
        co_await writeAndVerify(store, libraryText, presetsText);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A failure of these two raises instead, and the record stays for the next start to finish the job.
    co_await restore(store, kContactLibraryKey, oldLibrary);
    co_await restore(store, kPresetsKey, oldPresets);
    co_await store->remove(kRestoreRecoveryKey);
    std::rethrow_exception(failure);
}

QCoro::Task<bool> recover(StorePtr store)
{
    const std::optional<QString> text = store->getString(kRestoreRecoveryKey);
    if (!text)
        co_return false;
    const Json record = parseJson(*text);
    requireObject(record, "workspace_restore_recovery_v1");
    // A version that does not read as a number leaves the optional empty, which also differs from
    // 1.0, so such a record is rejected as well.
    const std::optional<double> version = jsonNumber(record.value("version", Json()));
    if (version != double(kRecoveryRecordVersion))
        throw FormatError(QStringLiteral("지원하지 않는 복구 기록입니다."));
    // Both members are checked before anything is written, so a bad record changes nothing.
    const std::optional<QString> library = recordedText(record, "contact");
    const std::optional<QString> presets = recordedText(record, "presets");
    // The record goes last: if the process ends between these steps, the next recovery finds it
    // again and repeats both writes with the same texts.
    co_await restore(store, kContactLibraryKey, library);
    co_await restore(store, kPresetsKey, presets);
    const bool cleaned = co_await store->remove(kRestoreRecoveryKey);
    if (!cleaned)
        throw StateError(QStringLiteral("가져오기 복구 기록을 정리하지 못했습니다."));
    co_return true;
}

} // namespace

QCoro::Task<void> WorkspaceStore::commitImportedWorkspace(WorkspaceBundle bundle) const
{
    // The work is in a free coroutine that takes the store pointer by value, so its frame holds
    // the store even when this object is a temporary that goes before the task ends.
    return commit(m_store, std::move(bundle));
}

QCoro::Task<void> WorkspaceStore::restorePreference(QString key, std::optional<QString> text) const
{
    return restore(m_store, std::move(key), std::move(text));
}

QCoro::Task<bool> WorkspaceStore::recoverInterruptedImport() const { return recover(m_store); }

} // namespace dorvalink::data
