/*
 * Builds an account controller from real account classes over an in-memory store and a transport
 * that fails each request, so root tests run without a network.
 */
#include "root/root_fakes.h"

#include "account/account_service.h"
#include "account/auth_client.h"
#include "account/remembered_login.h"
#include "platform/in_memory_secure_store.h"

#include <stdexcept>

namespace dorvalink::test {

std::shared_ptr<account::AccountController> makeOfflineController()
{
    auto store = std::make_shared<platform::InMemorySecureStore>();
    account::AuthClientOptions options;
    options.baseUrl = QUrl(QStringLiteral("https://offline.supabase.co"));
    options.publishableKey = QStringLiteral("key");
    account::AuthTransport transport = [](platform::HttpRequest) -> QCoro::Task<platform::HttpResponse> {
        throw std::runtime_error("offline");
        // Never reached, but it makes the lambda a coroutine, so the exception is kept in the task
        // and reaches whoever awaits it.
        co_return platform::HttpResponse{};
    };
    auto client = std::make_shared<account::AuthClient>(std::move(options), store, std::move(transport));
    return account::AccountController::create(std::make_shared<account::AccountService>(client),
                                              account::RememberedLoginStore(store));
}

} // namespace dorvalink::test
