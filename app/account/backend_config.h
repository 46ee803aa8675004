#pragma once

// Where the account backend lives: the base URL of the hosted project and its publishable key. Both are
// build settings (DORVALINK_BACKEND_URL, DORVALINK_BACKEND_KEY), which the environment variables of the
// same names override when the app starts.

#include <QString>
#include <QUrl>

#include <exception>

namespace dorvalink::account {

struct BackendConfig {
    QUrl baseUrl;
    QString publishableKey;
};

// The build carries no usable backend configuration.
class BackendConfigError : public std::exception {
public:
    const char* what() const noexcept override { return "the account backend is not configured"; }
};

// The configuration as given, before it is checked.
struct BackendSettings {
    QString baseUrl;
    QString publishableKey;
    // Development only (DORVALINK_DEV_HTTP_LOOPBACK=1): plain http is accepted for 127.0.0.1, ::1 and
    // localhost, as a backend on the developer's machine speaks it.
    bool allowLoopbackHttp = false;
};

// The build's settings with the environment's overrides.
BackendSettings backendSettings();

// The URL must parse with the scheme https and a host (or, when allowed, http on a loopback host).
BackendConfig validateBackendConfig(const BackendSettings& settings);
BackendConfig validateBackendConfig();

} // namespace dorvalink::account
