#pragma once

// How a lane thread talks to the caller through a channel buffer: it fills in the request, calls the
// channel's callback (which only queues the caller's handler) and waits on the buffer's private header
// until the caller signals. The wait gives up when the job is cancelled or the engine shuts down; the
// answer it leaves owed is waited for before the channel's next request, so a late answer is never taken
// for the answer to another request.

#include "folioforge.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace folioforge {

// Lives inside the 132 private header bytes of every channel buffer.
struct ChannelSync {
    std::mutex mutex;
    std::condition_variable signalled;
    std::uint64_t requests = 0; // callbacks made
    std::uint64_t signals = 0;  // answers received
};

void initChannelSync(void* buffer, std::size_t privateAt) noexcept;
void destroyChannelSync(void* buffer, std::size_t privateAt) noexcept;
void signalChannel(void* buffer, std::size_t privateAt);

// The caller's side of a channel failed (flag 2) or never answered.
class ChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The running job was cancelled; answered with status 2.
class JobCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "job cancelled"; }
};

// The cancel flag of one job. A cancel also wakes the channel wait the job's lane thread is in, so the
// job stops without waiting for the caller's answer.
class JobCancellation {
public:
    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_acquire); }
    // Any thread.
    void cancel();
    // Lane thread: the channel the job now waits on, or none.
    void setWaitingOn(ChannelSync* sync);

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex; // guards m_waitingOn against a wait that ends while a cancel wakes it
    ChannelSync* m_waitingOn = nullptr;
};

// The running job of this lane thread (none while a dispose runs: a dispose is never cancelled).
struct JobContext {
    JobCancellation* cancellation = nullptr;
};
JobContext& currentJob();
void throwIfCancelled();

// Set once when the engine shuts down; waits give up.
std::atomic<bool>& engineShuttingDown();

// Reads up to `count` bytes at `offset` from a read channel into `out`; returns the bytes delivered.
std::size_t readThroughChannel(void* buffer, folioforge_channel_callback callback, std::int64_t offset,
                               std::size_t count, std::uint8_t* out);

// Hands the first `length` bytes of a write channel's data area to the caller and waits until it has
// taken them.
void handOverChunk(void* buffer, folioforge_channel_callback callback, std::size_t length);

} // namespace folioforge
