#pragma once

// The one secure store of the process: the keyring store by default; tests install an in-memory one.

#include "platform/secure_store.h"

#include <memory>

namespace dorvalink::platform {

std::shared_ptr<SecureStore> sharedSecureStore();
// Installs `store`; null goes back to the keyring store at the next call of sharedSecureStore.
void setSharedSecureStore(std::shared_ptr<SecureStore> store);

} // namespace dorvalink::platform
