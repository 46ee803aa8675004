#pragma once

// Links of the app's own scheme that the system hands to the app (a sign-in mail's link, for example).
// The host delivers each one with deliverIncomingLink; the root screen listens. A link that arrives
// before anybody listens (the app was started by the link) is kept and handed to the first listener.
// Listeners are called from the event loop, never inside deliverIncomingLink. UI thread only.

#include "common/listener_list.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <vector>

namespace dorvalink::platform {

class IncomingLinkSubscription;

class IncomingLinks : public QObject {
    Q_OBJECT
public:
    static IncomingLinks& instance();

    void deliver(QUrl link);
    [[nodiscard]] IncomingLinkSubscription listen(std::function<void(const QUrl&)> listener);

    bool hasListeners() const { return !m_listeners.isEmpty(); }
    // Forgets listeners and kept links, those already on their way to a listener too (tests start from
    // nothing).
    void reset();

private:
    friend class IncomingLinkSubscription;

    // Hands the link out from the event loop, unless a reset comes first.
    void queueHandOut(QUrl link);
    void handOut(QUrl link);

    ListenerList<QUrl> m_listeners;
    std::vector<QUrl> m_kept;
    int m_resets = 0;
};

// Cancels its listener when it goes (or on cancel()); movable, not copyable.
class IncomingLinkSubscription {
public:
    IncomingLinkSubscription() = default;
    IncomingLinkSubscription(IncomingLinkSubscription&& other) noexcept;
    IncomingLinkSubscription& operator=(IncomingLinkSubscription&& other) noexcept;
    ~IncomingLinkSubscription() { cancel(); }

    bool isActive() const { return m_id != 0; }
    void cancel();

private:
    friend class IncomingLinks;
    explicit IncomingLinkSubscription(int id) : m_id(id) {}
    int m_id = 0;
};

// The host's entry point for a link the system handed over.
void deliverIncomingLink(const QUrl& link);

} // namespace dorvalink::platform
