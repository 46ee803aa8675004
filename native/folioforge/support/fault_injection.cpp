/*
 * Keeps a process-wide count of planned failures for each fault: a test sets it, and a check takes
 * one off and throws the matching exception until none is left.
 */
#include "fault_injection.h"

#include <atomic>
#include <new>
#include <system_error>

namespace folioforge::faults {
namespace {

std::atomic<int>& planned(Fault fault)
{
    static std::atomic<int> threadStarts{0};
    static std::atomic<int> allocations{0};
    return fault == Fault::threadStart ? threadStarts : allocations;
}

// Takes one planned failure, if there is one left.
bool takePlanned(Fault fault)
{
    std::atomic<int>& left = planned(fault);
    int now = left.load(std::memory_order_relaxed);
    while (now > 0) {
        // A failed exchange reloads `now`, so the loop tests the fresh count and two threads
        // cannot both take the last failure.
        if (left.compare_exchange_weak(now, now - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

} // namespace

// A negative count is stored as 0.
void failNext(Fault fault, int count) noexcept { planned(fault).store(count > 0 ? count : 0, std::memory_order_relaxed); }

void check(Fault fault)
{
    if (!takePlanned(fault))
        return;
    if (fault == Fault::threadStart)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread could not start");
    throw std::bad_alloc();
}

} // namespace folioforge::faults
