#pragma once

// Planned failures for tests: the places where the engine and the chunked deflate start a thread or make
// a large allocation ask here first, so that a test can make the next few of them fail and check that the
// failure ends as a failed job, never as the end of the process. Nothing is planned unless a test asks.

#include <thread>
#include <utility>

namespace folioforge::faults {

enum class Fault { threadStart, allocation };

// The next `count` checks of `fault` fail; 0 plans none.
void failNext(Fault fault, int count) noexcept;

// Throws std::system_error (thread start) or std::bad_alloc (allocation) when a failure is planned.
void check(Fault fault);

// A thread running `work`; throws std::system_error when it cannot start.
template <typename F>
std::jthread startThread(F&& work)
{
    check(Fault::threadStart);
    return std::jthread(std::forward<F>(work));
}

} // namespace folioforge::faults
