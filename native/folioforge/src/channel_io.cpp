#include "channel_io.h"

#include "folioforge_channel_layout.h"

#include <chrono>
#include <cstring>
#include <new>

namespace folioforge {
namespace {

static_assert(sizeof(ChannelSync) + 8 <= layout::kPrivateSize - 4, "channel sync must fit the private bytes");
static_assert(alignof(ChannelSync) <= 8);

// The private bytes start unaligned (28 and 12); the sync object sits at the next 8-byte boundary.
void* syncStorage(void* buffer, std::size_t privateAt)
{
    const std::size_t aligned = (privateAt + 7) & ~std::size_t{7};
    return static_cast<std::uint8_t*>(buffer) + aligned;
}

ChannelSync* syncOf(void* buffer, std::size_t privateAt)
{
    return std::launder(reinterpret_cast<ChannelSync*>(syncStorage(buffer, privateAt)));
}

// While it lives, a cancel of the running job wakes the wait on `sync`. Made before the sync's lock is
// taken and gone after it is released, so the lane thread never holds both locks.
class CancelWakeup {
public:
    explicit CancelWakeup(ChannelSync& sync) : m_job(currentJob().cancellation)
    {
        if (m_job)
            m_job->setWaitingOn(&sync);
    }
    ~CancelWakeup()
    {
        if (m_job)
            m_job->setWaitingOn(nullptr);
    }
    CancelWakeup(const CancelWakeup&) = delete;
    CancelWakeup& operator=(const CancelWakeup&) = delete;

private:
    JobCancellation* m_job;
};

// Waits until every request made on the channel has been answered.
void awaitAnswers(std::unique_lock<std::mutex>& lock, ChannelSync& sync)
{
    while (sync.signals < sync.requests) {
        if (engineShuttingDown().load(std::memory_order_acquire))
            throw ChannelError("engine shutting down");
        throwIfCancelled();
        // The timeout only serves the shutdown check; a cancel wakes the wait at once.
        sync.signalled.wait_for(lock, std::chrono::milliseconds(200));
    }
}

// Asks the caller through the channel and waits for its answer. `writeRequest` fills in the request
// fields once any answer still owed to an earlier, abandoned request has arrived.
template <typename WriteRequest>
void exchange(void* buffer, std::size_t privateAt, folioforge_channel_callback callback, WriteRequest&& writeRequest)
{
    ChannelSync& sync = *syncOf(buffer, privateAt);
    const CancelWakeup wakeup(sync);
    {
        std::unique_lock lock(sync.mutex);
        awaitAnswers(lock, sync);
        ++sync.requests;
    }
    writeRequest();
    callback(buffer);
    std::unique_lock lock(sync.mutex);
    awaitAnswers(lock, sync);
}

} // namespace

void JobCancellation::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled.store(true, std::memory_order_release);
    if (!m_waitingOn)
        return;
    // Taking the sync's lock orders this wake-up after the waiter's check of the flag.
    { std::lock_guard syncLock(m_waitingOn->mutex); }
    m_waitingOn->signalled.notify_all();
}

void JobCancellation::setWaitingOn(ChannelSync* sync)
{
    std::lock_guard lock(m_mutex);
    m_waitingOn = sync;
}

void initChannelSync(void* buffer, std::size_t privateAt) noexcept
{
    new (syncStorage(buffer, privateAt)) ChannelSync();
}

void destroyChannelSync(void* buffer, std::size_t privateAt) noexcept { syncOf(buffer, privateAt)->~ChannelSync(); }

void signalChannel(void* buffer, std::size_t privateAt)
{
    ChannelSync* sync = syncOf(buffer, privateAt);
    {
        std::lock_guard lock(sync->mutex);
        ++sync->signals;
    }
    sync->signalled.notify_all();
}

JobContext& currentJob()
{
    thread_local JobContext context;
    return context;
}

void throwIfCancelled()
{
    const JobCancellation* job = currentJob().cancellation;
    if (job && job->isCancelled())
        throw JobCancelled();
}

std::atomic<bool>& engineShuttingDown()
{
    static std::atomic<bool> flag{false};
    return flag;
}

std::size_t readThroughChannel(void* buffer, folioforge_channel_callback callback, std::int64_t offset,
                               std::size_t count, std::uint8_t* out)
{
    using namespace layout;
    throwIfCancelled();
    if (count > kReadDataCapacity)
        count = kReadDataCapacity;
    exchange(buffer, kReadPrivateAt, callback, [&] {
        clearFlags(buffer, kReadFlagsAt, kFlagReadReady | kFlagClientFailed);
        storeI64(buffer, kReadRequestOffsetAt, offset);
        storeI64(buffer, kReadRequestCountAt, static_cast<std::int64_t>(count));
        storeI64(buffer, kReadResponseLengthAt, 0);
    });
    const std::uint32_t flags = loadFlags(buffer, kReadFlagsAt);
    if ((flags & kFlagClientFailed) || !(flags & kFlagReadReady))
        throw ChannelError("source read failed");
    const std::int64_t delivered = loadI64(buffer, kReadResponseLengthAt);
    if (delivered < 0 || static_cast<std::uint64_t>(delivered) > count)
        throw ChannelError("source delivered more than was asked");
    std::memcpy(out, static_cast<std::uint8_t*>(buffer) + kReadHeaderSize, static_cast<std::size_t>(delivered));
    throwIfCancelled();
    return static_cast<std::size_t>(delivered);
}

void handOverChunk(void* buffer, folioforge_channel_callback callback, std::size_t length)
{
    using namespace layout;
    throwIfCancelled();
    exchange(buffer, kWritePrivateAt, callback, [&] {
        clearFlags(buffer, kWriteFlagsAt, kFlagWriteTaken | kFlagClientFailed);
        storeI64(buffer, kWriteChunkLengthAt, static_cast<std::int64_t>(length));
    });
    const std::uint32_t flags = loadFlags(buffer, kWriteFlagsAt);
    if ((flags & kFlagClientFailed) || !(flags & kFlagWriteTaken))
        throw ChannelError("sink write failed");
    throwIfCancelled();
}

} // namespace folioforge
