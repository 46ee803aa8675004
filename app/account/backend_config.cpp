/*
 * Gathers the backend's settings and turns them into a checked configuration or a
 * BackendConfigError. Reading and checking are separate steps, so the check can run on settings
 * from elsewhere without touching the environment; the overload without arguments joins the two.
 */
#include "account/backend_config.h"

#include "common/build_settings.h"

#include <QtGlobal>

namespace dorvalink::account {

namespace {

// A variable that is set but empty still wins over the build's default; for the URL that ends in
// the missing host check.
QString settingOrEnvironment(const char* variable, const char* buildDefault)
{
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    return QString::fromUtf8(buildDefault);
}

bool isLoopbackHost(const QString& host)
{
    // QUrl::host() gives an IPv6 address without its brackets, hence the bare "::1".
    return host == u"127.0.0.1" || host == u"::1" || host.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

} // namespace

BackendSettings backendSettings()
{
    BackendSettings settings;
    settings.baseUrl = settingOrEnvironment("DORVALINK_BACKEND_URL", build::kBackendUrl);
    settings.publishableKey = settingOrEnvironment("DORVALINK_BACKEND_KEY", build::kBackendKey);
    settings.allowLoopbackHttp = qEnvironmentVariable("DORVALINK_DEV_HTTP_LOOPBACK") == u"1";
    return settings;
}

BackendConfig validateBackendConfig(const BackendSettings& settings)
{
    const QUrl url(settings.baseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw BackendConfigError();
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == u"https";
    const bool loopbackHttp = settings.allowLoopbackHttp && scheme == u"http" && isLoopbackHost(url.host());
    if (!secure && !loopbackHttp)
        throw BackendConfigError();
    return BackendConfig{url, settings.publishableKey};
}

BackendConfig validateBackendConfig()
{
    return validateBackendConfig(backendSettings());
}

} // namespace dorvalink::account
