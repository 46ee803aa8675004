#pragma once

namespace dorvalink::platform {

// Rasterising and previewing allocate and free buffers of several MiB for every page. By default the C
// library maps each such buffer fresh from the kernel and unmaps it on free, so every page pays for
// faulting its memory in again (costly on virtual machines). Called once at start-up, before threads
// start: buffers up to 32 MiB come from the heap and freed memory stays with the process for the next
// page, up to 512 MiB above the heap's top. The heap has at most two arenas: with one per busy thread, each
// worker kept page buffers of its own, and what they left after a run stayed resident.
void keepPageBuffersForReuse();

// While one of these lives, buffers of any size come from the heap. A page bitmap at 300 DPI passes the
// largest threshold the C library accepts (a Letter page takes 33.7 MB against 32 MiB), so it would be mapped
// fresh and faulted in again for every page; from the heap, each page reuses the memory the one before freed.
// Process-wide while any holder lives (holders nest, from any thread); when the last one goes, mapping is
// back and the freed memory is handed back to the system, so that what the pages kept does not stay with
// the process.
class HeapForLargePageBuffers {
public:
    HeapForLargePageBuffers();
    ~HeapForLargePageBuffers();
    HeapForLargePageBuffers(const HeapForLargePageBuffers&) = delete;
    HeapForLargePageBuffers& operator=(const HeapForLargePageBuffers&) = delete;
};

// Hands the memory that freed page buffers left with the process back to the system (once a long run such
// as an export has ended), so the process shrinks to what it holds.
void releaseFreedPageMemory();

} // namespace dorvalink::platform
