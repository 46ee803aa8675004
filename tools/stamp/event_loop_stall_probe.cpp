/*
 * Compares the clock at each timeout of a 1 ms Qt timer with the one before and keeps the longest
 * gap, with the name `where` gave at that moment.
 */
#include "event_loop_stall_probe.h"

namespace dorvalink::tools {

EventLoopStallProbe::EventLoopStallProbe(std::function<QString()> where) : m_where(std::move(where))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_clock.start();
    m_timer.start();
}

void EventLoopStallProbe::tick()
{
    const std::int64_t now = m_clock.elapsed();
    const std::int64_t gap = now - m_lastMs;
    m_lastMs = now;
    // An equal gap keeps the earlier place.
    if (gap <= m_longestMs)
        return;
    m_longestMs = gap;
    m_longestWhere = m_where ? m_where() : QString();
}

} // namespace dorvalink::tools
