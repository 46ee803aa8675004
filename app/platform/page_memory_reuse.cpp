#include "platform/page_memory_reuse.h"

#include <malloc.h>

#include <mutex>

namespace dorvalink::platform {
namespace {

// The largest threshold glibc accepts for 64-bit heaps (half of a thread arena's 64 MiB heap).
constexpr int kLargestHeapAllocation = 32 * 1024 * 1024;
constexpr int kFreedMemoryKept = 512 * 1024 * 1024;
constexpr int kArenas = 2;
// The C library's own limit on mapped buffers, which it applies unless told otherwise.
constexpr int kDefaultMappedBuffers = 65536;

std::mutex heapHoldersMutex;
int heapHolders = 0;

} // namespace

void keepPageBuffersForReuse()
{
    mallopt(M_MMAP_THRESHOLD, kLargestHeapAllocation);
    mallopt(M_TRIM_THRESHOLD, kFreedMemoryKept);
    mallopt(M_ARENA_MAX, kArenas);
}

HeapForLargePageBuffers::HeapForLargePageBuffers()
{
    const std::lock_guard lock(heapHoldersMutex);
    if (heapHolders++ == 0)
        mallopt(M_MMAP_MAX, 0);
}

HeapForLargePageBuffers::~HeapForLargePageBuffers()
{
    const std::lock_guard lock(heapHoldersMutex);
    if (--heapHolders > 0)
        return;
    mallopt(M_MMAP_MAX, kDefaultMappedBuffers);
    malloc_trim(0);
}

void releaseFreedPageMemory()
{
    malloc_trim(0);
}

} // namespace dorvalink::platform
