#pragma once

// Whether the introduction video is still to be shown after installation. An installation that was used
// before these flags existed counts as having seen it, so an update never greets an existing user.

#include "platform/preferences_store.h"

#include <QCoro/QCoroTask>
#include <QLatin1String>

#include <memory>

namespace dorvalink::shell {

inline constexpr QLatin1String kTutorialDismissedKey{"dorvalink.tutorial.dismissed.v1"};
inline constexpr QLatin1String kTutorialInstallCheckedKey{"dorvalink.tutorial.install_checked.v1"};

// Once per installation: marks the introduction as seen when workspace preferences exist already, then
// records that the installation was examined. Raises StateError when the store refuses either write.
QCoro::Task<void> migrateTutorialFlags(std::shared_ptr<platform::PreferencesStore> store);

// True unless the introduction has been dismissed (a stored value of another kind counts as not dismissed).
bool isOnboardingPending(const platform::PreferencesStore& store);

QCoro::Task<void> markOnboardingDismissed(std::shared_ptr<platform::PreferencesStore> store);

} // namespace dorvalink::shell
