#include "platform/page_memory_reuse.h"

#include <malloc.h>

namespace dorvalink::platform {
namespace {

// The largest threshold glibc accepts for 64-bit heaps (half of a thread arena's 64 MiB heap).
constexpr int kLargestHeapAllocation = 32 * 1024 * 1024;
constexpr int kFreedMemoryKept = 512 * 1024 * 1024;
constexpr int kArenas = 2;

} // namespace

void keepPageBuffersForReuse()
{
    mallopt(M_MMAP_THRESHOLD, kLargestHeapAllocation);
    mallopt(M_TRIM_THRESHOLD, kFreedMemoryKept);
    mallopt(M_ARENA_MAX, kArenas);
}

void releaseFreedPageMemory()
{
    malloc_trim(0);
}

} // namespace dorvalink::platform
