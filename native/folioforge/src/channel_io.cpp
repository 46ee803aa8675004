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
ChannelSync* syncOf(void* buffer, std::size_t privateAt)
{
    const std::size_t aligned = (privateAt + 7) & ~std::size_t{7};
    return std::launder(reinterpret_cast<ChannelSync*>(static_cast<std::uint8_t*>(buffer) + aligned));
}

void* syncStorage(void* buffer, std::size_t privateAt)
{
    const std::size_t aligned = (privateAt + 7) & ~std::size_t{7};
    return static_cast<std::uint8_t*>(buffer) + aligned;
}

// Calls the channel's callback and waits for the caller's signal. Gives up only when the engine shuts
// down (the caller's thread is gone by then).
void exchange(void* buffer, std::size_t privateAt, folioforge_channel_callback callback)
{
    ChannelSync* sync = syncOf(buffer, privateAt);
    std::uint64_t before;
    {
        std::lock_guard lock(sync->mutex);
        before = sync->signals;
    }
    callback(buffer);
    std::unique_lock lock(sync->mutex);
    while (sync->signals == before) {
        if (engineShuttingDown().load(std::memory_order_acquire))
            throw ChannelError("engine shutting down");
        sync->signalled.wait_for(lock, std::chrono::milliseconds(200));
    }
}

} // namespace

void initChannelSync(void* buffer, std::size_t privateAt)
{
    new (syncStorage(buffer, privateAt)) ChannelSync();
}

void destroyChannelSync(void* buffer, std::size_t privateAt) { syncOf(buffer, privateAt)->~ChannelSync(); }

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
    const auto* flag = currentJob().cancelled;
    if (flag && flag->load(std::memory_order_acquire))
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
    clearFlags(buffer, kReadFlagsAt, kFlagReadReady | kFlagClientFailed);
    storeI64(buffer, kReadRequestOffsetAt, offset);
    storeI64(buffer, kReadRequestCountAt, static_cast<std::int64_t>(count));
    storeI64(buffer, kReadResponseLengthAt, 0);
    exchange(buffer, kReadPrivateAt, callback);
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
    clearFlags(buffer, kWriteFlagsAt, kFlagWriteTaken | kFlagClientFailed);
    storeI64(buffer, kWriteChunkLengthAt, static_cast<std::int64_t>(length));
    exchange(buffer, kWritePrivateAt, callback);
    const std::uint32_t flags = loadFlags(buffer, kWriteFlagsAt);
    if ((flags & kFlagClientFailed) || !(flags & kFlagWriteTaken))
        throw ChannelError("sink write failed");
    throwIfCancelled();
}

} // namespace folioforge
