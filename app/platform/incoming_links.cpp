/*
 * Passes links from the host to listeners through a zero-delay timer, and keeps them while nobody
 * listens. Delivery, the timer's callback and a new listener share the kept list, so a link can go
 * back to it and be queued again.
 */
#include "platform/incoming_links.h"

#include <QTimer>


namespace dorvalink::platform {

IncomingLinks& IncomingLinks::instance()
{
    static IncomingLinks links;
    return links;
}

void IncomingLinks::deliver(QUrl link)
{
    if (m_listeners.isEmpty()) {
        m_kept.push_back(std::move(link));
        return;
    }
    queueHandOut(std::move(link));
}

void IncomingLinks::queueHandOut(QUrl link)
{
    // The reset count is copied with the link: queued at 0 and run after a reset has made it 1,
    // the link is dropped.
    QTimer::singleShot(0, this, [this, resets = m_resets, link = std::move(link)]() mutable {
        if (resets == m_resets)
            handOut(std::move(link));
    });
}

void IncomingLinks::handOut(QUrl link)
{
    // The last listener may have cancelled between the queueing and this call.
    if (m_listeners.isEmpty()) {
        m_kept.push_back(std::move(link));
        return;
    }
    m_listeners.notify(link);
}

IncomingLinkSubscription IncomingLinks::listen(std::function<void(const QUrl&)> listener)
{
    const int id = m_listeners.add(std::move(listener));
    std::vector<QUrl> kept = std::move(m_kept);
    m_kept.clear();
    for (QUrl& link : kept)
        queueHandOut(std::move(link));
    return IncomingLinkSubscription(id);
}

void IncomingLinks::reset()
{
    ++m_resets;
    m_listeners.clear();
    m_kept.clear();
}

IncomingLinkSubscription::IncomingLinkSubscription(IncomingLinkSubscription&& other) noexcept
    : m_id(std::exchange(other.m_id, 0))
{
}

IncomingLinkSubscription& IncomingLinkSubscription::operator=(IncomingLinkSubscription&& other) noexcept
{
    // Without this check a self-move would cancel the subscription's own listener.
    if (this != &other) {
        cancel();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void IncomingLinkSubscription::cancel()
{
    if (m_id != 0)
        IncomingLinks::instance().m_listeners.remove(std::exchange(m_id, 0));
}

void deliverIncomingLink(const QUrl& link)
{
    IncomingLinks::instance().deliver(link);
}

} // namespace dorvalink::platform
