#pragma once

// Measures how long the event loop of the thread it lives on goes without turning: a timer asks to run
// every millisecond, and the longest gap between two of its runs is the longest stall.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace dorvalink::tools {

class EventLoopStallProbe {
public:
    // `where` names what was running when a stall ended (for the report); it may be empty.
    explicit EventLoopStallProbe(std::function<QString()> where = {});

    std::int64_t longestStallMs() const { return m_longestMs; }
    const QString& longestStallWhere() const { return m_longestWhere; }

private:
    void tick();

    std::function<QString()> m_where;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::int64_t m_lastMs = 0;
    std::int64_t m_longestMs = 0;
    QString m_longestWhere;
};

} // namespace dorvalink::tools
