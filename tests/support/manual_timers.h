#pragma once

// Timers a test fires by hand: every timer a controller makes from `factory()` is kept here (in the order
// made) with the interval it was last armed with.

#include "workspace/services/controller_timer.h"

#include <QList>

#include <chrono>
#include <memory>
#include <optional>

namespace dorvalink::test {

class ManualTimer final : public workspace::ControllerTimer {
public:
    explicit ManualTimer(workspace::TimerKind kind) : kind(kind) {}

    void start(std::chrono::milliseconds interval) override
    {
        lastInterval = interval;
        active = true;
        ++starts;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    // Fires an armed timer as its interval's end would; a single-shot one is no longer armed afterwards.
    // False (nothing happens) when it is not armed.
    bool fire()
    {
        if (!active)
            return false;
        if (kind == workspace::TimerKind::singleShot)
            active = false;
        if (onTimeout)
            onTimeout();
        return true;
    }

    const workspace::TimerKind kind;
    bool active = false;
    int starts = 0;
    std::optional<std::chrono::milliseconds> lastInterval;
};

class ManualTimers {
public:
    workspace::ControllerTimerFactory factory()
    {
        return [this](workspace::TimerKind kind) -> std::unique_ptr<workspace::ControllerTimer> {
            auto timer = std::make_unique<ManualTimer>(kind);
            made.append(timer.get());
            return timer;
        };
    }

    // The timer last armed with `interval`; none when no timer was.
    ManualTimer* armedWith(std::chrono::milliseconds interval) const
    {
        for (ManualTimer* timer : made) {
            if (timer->lastInterval == interval)
                return timer;
        }
        return nullptr;
    }

    // The timers made so far; they live as long as their controller.
    QList<ManualTimer*> made;
};

} // namespace dorvalink::test
