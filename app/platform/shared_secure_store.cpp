/*
 * Holds the process's one secure store, created at the first request and kept until another is
 * installed.
 */
#include "platform/shared_secure_store.h"

#include "platform/keychain_secure_store.h"

namespace dorvalink::platform {

namespace {

std::shared_ptr<SecureStore>& installed()
{
    static std::shared_ptr<SecureStore> store;
    return store;
}

} // namespace

std::shared_ptr<SecureStore> sharedSecureStore()
{
    if (!installed())
        installed() = std::make_shared<KeychainSecureStore>();
    return installed();
}

void setSharedSecureStore(std::shared_ptr<SecureStore> store)
{
    // Whoever still holds the previous store keeps it alive through their own pointer.
    installed() = std::move(store);
}

} // namespace dorvalink::platform
