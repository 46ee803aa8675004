/*
 * Turns a polled check into JobCancelledException, either at once or after a timer has watched the
 * check. The timer fires only while its thread's event loop runs, so the render must be awaited
 * without blocking that thread.
 */
#include "engine/run/cancellation.h"

#include "engine/pdf_errors.h"

namespace dorvalink::engine {

void throwIfCancelled(const CancellationCheck& isCancelled)
{
    if (isCancelled && isCancelled())
        throw JobCancelledException();
}

RenderCancelPoller::RenderCancelPoller(CancellationCheck isCancelled) : m_isCancelled(std::move(isCancelled))
{
    if (!m_isCancelled)
        return;
    m_timer.setInterval(50);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_isCancelled()) {
            m_cancelled = true;
            m_timer.stop();
        }
    });
    m_timer.start();
}

RenderCancelPoller::~RenderCancelPoller() { m_timer.stop(); }

void RenderCancelPoller::finish()
{
    m_timer.stop();
    // A stop seen earlier still counts if the check now says no.
    if (m_cancelled)
        throw JobCancelledException();
    throwIfCancelled(m_isCancelled);
}

} // namespace dorvalink::engine
