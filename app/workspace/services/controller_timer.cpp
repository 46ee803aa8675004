/*
 * Puts a QTimer behind the controller timer interface, so firing needs a running event loop in the
 * timer's thread.
 */
#include "workspace/services/controller_timer.h"

#include <QTimer>

namespace dorvalink::workspace {
namespace {

class EventLoopTimer final : public ControllerTimer {
public:
    explicit EventLoopTimer(TimerKind kind)
    {
        m_timer.setSingleShot(kind == TimerKind::singleShot);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The callback is looked up at each firing, so it may be set or replaced after
            // construction; while it is empty, a firing does nothing.
            if (onTimeout)
                onTimeout();
        });
    }

    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

ControllerTimerFactory eventLoopTimers()
{
    return [](TimerKind kind) -> std::unique_ptr<ControllerTimer> { return std::make_unique<EventLoopTimer>(kind); };
}

} // namespace dorvalink::workspace
