/*
 * Keeps the current start of the account services and raises m_serial whenever a new one takes its
 * place. Adopting, retrying and leaving local mode go through replaceBootstrap(), which emits
 * changed only while the root is mounted.
 */
#include "root/app_root_state.h"

namespace dorvalink::root {

AppRootState::AppRootState(Begin beginAccountServices, QObject* parent)
    : account::AccountRoot(parent), m_begin(std::move(beginAccountServices))
{
}

AppRootState::~AppRootState()
{
    unmount();
}

void AppRootState::setAccountController(std::shared_ptr<account::AccountController> controller)
{
    m_controller = std::move(controller);
}

void AppRootState::keepIncomingLinkSubscription(platform::IncomingLinkSubscription subscription)
{
    if (m_mounted)
        m_subscription = std::move(subscription);
}

account::AccountServicesStart AppRootState::bootstrapFuture()
{
    // Emits no changed: the view calls this from sync(), which the signal would enter again.
    if (!m_bootstrap) {
        ++m_serial;
        m_retrying = false;
        m_bootstrap = m_begin(*this);
    }
    return *m_bootstrap;
}

void AppRootState::adoptAccountServices(account::AccountServicesStart start)
{
    m_localMode = false;
    replaceBootstrap(std::move(start), false);
}

void AppRootState::enterLocalMode()
{
    if (m_localMode || !m_mounted)
        return;
    m_localMode = true;
    Q_EMIT changed();
}

void AppRootState::leaveLocalMode()
{
    if (!m_mounted)
        return;
    m_localMode = false;
    replaceBootstrap(m_begin(*this), false);
}

void AppRootState::retryAccountServices()
{
    if (!m_mounted)
        return;
    replaceBootstrap(m_begin(*this), true);
}

void AppRootState::unmount()
{
    m_mounted = false;
    m_subscription.cancel();
}

void AppRootState::replaceBootstrap(account::AccountServicesStart start, bool retrying)
{
    // Serial, retry flag and start are all in place before the signal, because the view's sync()
    // reads them while it is being emitted.
    ++m_serial;
    m_retrying = retrying;
    m_bootstrap = std::move(start);
    if (m_mounted)
        Q_EMIT changed();
}

} // namespace dorvalink::root
