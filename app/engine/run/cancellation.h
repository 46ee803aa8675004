#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace dorvalink::engine {

// The cancellation check every run polls: true when the run is to stop.
using CancellationCheck = std::function<bool()>;

// Throws JobCancelledException when the check says so (a missing check never cancels).
void throwIfCancelled(const CancellationCheck& isCancelled);

// Polls the check every 50 ms while a page renders and remembers a request to stop. The renderer cannot be
// interrupted in the middle of a page, so the run honours the request as soon as the render returns.
class RenderCancelPoller {
public:
    explicit RenderCancelPoller(CancellationCheck isCancelled);
    ~RenderCancelPoller();
    RenderCancelPoller(const RenderCancelPoller&) = delete;
    RenderCancelPoller& operator=(const RenderCancelPoller&) = delete;

    // Stops polling; throws JobCancelledException when a stop was seen meanwhile or is asked now.
    void finish();

private:
    CancellationCheck m_isCancelled;
    QTimer m_timer;
    bool m_cancelled = false;
};

} // namespace dorvalink::engine
