#pragma once

// The release check's stored record under "release_update_v1": when an automatic check was last let
// through, and two fields this app only carries along (a hidden version, a time until which notices are
// deferred). A record that cannot be read is removed and taken as empty.

#include "common/json.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace dorvalink::account {

inline constexpr auto kReleaseCheckStateKey = "release_update_v1";

struct ReleaseCheckState {
    std::optional<QDateTime> lastAutoAttemptAt;
    std::optional<QString> hiddenPackageVersion;
    std::optional<QDateTime> deferredUntil;

    friend bool operator==(const ReleaseCheckState&, const ReleaseCheckState&) = default;
};

// Raises a FormatError ("invalid update state", "invalid hidden version", "invalid update timestamp").
ReleaseCheckState releaseCheckStateFromJson(const Json& value);
// The three keys in their order, times in UTC, none as null.
Json releaseCheckStateToJson(const ReleaseCheckState& state);

// The record with the given times replaced; the hidden version stays.
ReleaseCheckState copyReleaseCheckState(const ReleaseCheckState& state,
                                        std::optional<QDateTime> lastAutoAttemptAt = std::nullopt,
                                        std::optional<QDateTime> deferredUntil = std::nullopt);

// The stored record, or the empty one (a damaged record is removed first).
QCoro::Task<ReleaseCheckState> loadReleaseCheckState(std::shared_ptr<platform::PreferencesStore> store);
// True when the record was stored.
QCoro::Task<bool> saveReleaseCheckState(std::shared_ptr<platform::PreferencesStore> store, ReleaseCheckState state);

} // namespace dorvalink::account
