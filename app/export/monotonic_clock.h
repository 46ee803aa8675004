#pragma once

#include <chrono>
#include <functional>

namespace dorvalink::exporting {

// Time on a clock that never goes back (a change of the wall clock does not move it); tests hand their own.
using MonotonicClock = std::function<std::chrono::microseconds()>;

inline MonotonicClock steadyClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

} // namespace dorvalink::exporting
