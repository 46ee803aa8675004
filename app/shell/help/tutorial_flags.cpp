/*
 * Keeps two stored flags: one says that the introduction was dismissed, the other that this
 * installation was examined. The migration is meant to run before isOnboardingPending() is asked,
 * or an existing user would still count as pending.
 */
#include "shell/help/tutorial_flags.h"

#include "common/errors.h"
#include "data/workspace_preferences.h"

namespace dorvalink::shell {

namespace {

bool isTrue(const platform::PreferencesStore& store, const QString& key)
{
    const std::optional<platform::PreferenceValue> value = store.value(key);
    return value && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
}

} // namespace

QCoro::Task<void> migrateTutorialFlags(std::shared_ptr<platform::PreferencesStore> store)
{
    if (isTrue(*store, kTutorialInstallCheckedKey))
        co_return;
    // A dismissed flag that is already stored, even as false, is left untouched.
    if (data::hasWorkspacePreferences(*store) && !store->containsKey(kTutorialDismissedKey)) {
        QCoro::Task<bool> write = store->setBool(QString(kTutorialDismissedKey), true);
        const bool stored = co_await std::move(write);
        if (!stored)
            throw StateError(QStringLiteral("Could not persist tutorial migration"));
    }
    // Written last: if the write above fails, the exception leaves the installation unexamined and
    // the next call tries again.
    QCoro::Task<bool> write = store->setBool(QString(kTutorialInstallCheckedKey), true);
    const bool stored = co_await std::move(write);
    if (!stored)
        throw StateError(QStringLiteral("Could not persist tutorial installation marker"));
}

bool isOnboardingPending(const platform::PreferencesStore& store)
{
    return !isTrue(store, kTutorialDismissedKey);
}

QCoro::Task<void> markOnboardingDismissed(std::shared_ptr<platform::PreferencesStore> store)
{
    QCoro::Task<bool> write = store->setBool(QString(kTutorialDismissedKey), true);
    co_await std::move(write);
}

} // namespace dorvalink::shell
