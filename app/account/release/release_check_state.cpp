/*
 * Converts the release check's record to and from JSON and moves it in and out of the preferences
 * store. Reading is strict, and a damaged field condemns the whole record: the parsers throw, and
 * loadReleaseCheckState answers by removing the entry and returning an empty state.
 */
#include "account/release/release_check_state.h"

#include "account/release/package_version.h"
#include "account/release/utc_timestamp.h"
#include "common/errors.h"

#include <array>

namespace dorvalink::account {

namespace {

constexpr std::array<const char*, 3> kKeys = {"lastAutoAttemptAt", "hiddenPackageVersion", "deferredUntil"};

// Only null means "no time". A value of another type and a text that does not parse both leave
// `time` empty and end in the same error.
std::optional<QDateTime> timestampField(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    std::optional<QDateTime> time;
    if (value.is_string())
        time = parseUtcTimestampText(jsonToQString(value));
    if (!time)
        throw FormatError(QStringLiteral("invalid update timestamp"));
    return time;
}

Json timestampJson(const std::optional<QDateTime>& time)
{
    return time ? jsonString(formatUtcTimestamp(*time)) : Json(nullptr);
}

} // namespace

ReleaseCheckState releaseCheckStateFromJson(const Json& value)
{
    // The size test together with the key tests below admits exactly these three keys; a record
    // with a fourth one is refused.
    if (!value.is_object() || value.size() != kKeys.size())
        throw FormatError(QStringLiteral("invalid update state"));
    for (const char* key : kKeys) {
        if (!value.contains(key))
            throw FormatError(QStringLiteral("invalid update state"));
    }
    ReleaseCheckState state;
    const Json& hidden = value.at("hiddenPackageVersion");
    if (!hidden.is_null()) {
        // The version is parsed only to check it; the state keeps the text as it was stored.
        if (!hidden.is_string() || !parsePackageVersion(jsonToQString(hidden)))
            throw FormatError(QStringLiteral("invalid hidden version"));
        state.hiddenPackageVersion = jsonToQString(hidden);
    }
    state.lastAutoAttemptAt = timestampField(value.at("lastAutoAttemptAt"));
    state.deferredUntil = timestampField(value.at("deferredUntil"));
    return state;
}

Json releaseCheckStateToJson(const ReleaseCheckState& state)
{
    Json object = Json::object();
    object["lastAutoAttemptAt"] = timestampJson(state.lastAutoAttemptAt);
    object["hiddenPackageVersion"] = state.hiddenPackageVersion ? jsonString(*state.hiddenPackageVersion) : Json(nullptr);
    object["deferredUntil"] = timestampJson(state.deferredUntil);
    return object;
}

// An absent argument means "keep", so this function cannot clear a time. Recording an attempt
// passes only the first time and thereby preserves the deferral.
ReleaseCheckState copyReleaseCheckState(const ReleaseCheckState& state, std::optional<QDateTime> lastAutoAttemptAt,
                                        std::optional<QDateTime> deferredUntil)
{
    ReleaseCheckState copy = state;
    if (lastAutoAttemptAt)
        copy.lastAutoAttemptAt = lastAutoAttemptAt;
    if (deferredUntil)
        copy.deferredUntil = deferredUntil;
    return copy;
}

QCoro::Task<ReleaseCheckState> loadReleaseCheckState(std::shared_ptr<platform::PreferencesStore> store)
{
    const QString key = QString::fromLatin1(kReleaseCheckStateKey);
    try {
        const std::optional<QString> text = store->getString(key);
        if (!text)
            co_return ReleaseCheckState{};
        co_return releaseCheckStateFromJson(parseJson(*text));
    } catch (...) {
    }
    // Reached only after a failure above. The removal stands outside the handler because C++ does
    // not allow co_await inside a catch block. Its result is not looked at: the caller gets the
    // empty state either way.
    QCoro::Task<bool> removing = store->remove(key);
    co_await std::move(removing);
    co_return ReleaseCheckState{};
}

QCoro::Task<bool> saveReleaseCheckState(std::shared_ptr<platform::PreferencesStore> store, ReleaseCheckState state)
{
    QCoro::Task<bool> storing = store->setString(QString::fromLatin1(kReleaseCheckStateKey),
                                                 dumpJson(releaseCheckStateToJson(state)));
    const bool stored = co_await std::move(storing);
    co_return stored;
}

} // namespace dorvalink::account
