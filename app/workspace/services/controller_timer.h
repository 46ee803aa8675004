#pragma once

// A timer a controller arms and stops, handed in from outside: the app gives a QTimer behind it, tests a
// manual one they fire themselves, so no test waits on the clock or reaches a timer by its name.

#include <chrono>
#include <functional>
#include <memory>

namespace dorvalink::workspace {

class ControllerTimer {
public:
    virtual ~ControllerTimer() = default;

    // Arms the timer; an armed one starts over. A single-shot timer fires once, a repeating one every
    // `interval` until stopped.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // Called on every firing, on the thread that armed the timer.
    std::function<void()> onTimeout;
};

enum class TimerKind { singleShot, repeating };

// Makes the timers of one controller.
using ControllerTimerFactory = std::function<std::unique_ptr<ControllerTimer>(TimerKind kind)>;

// Timers on the event loop (a QTimer each).
ControllerTimerFactory eventLoopTimers();

} // namespace dorvalink::workspace
