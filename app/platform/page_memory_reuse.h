#pragma once

namespace dorvalink::platform {

// Rasterising and previewing allocate and free buffers of several MiB for every page. By default the C
// library maps each such buffer fresh from the kernel and unmaps it on free, so every page pays for
// faulting its memory in again (costly on virtual machines). Called once at start-up, before threads
// start: buffers up to 32 MiB come from the heap and freed memory stays with the process for the next
// page, up to 512 MiB above the heap's top. The heap has at most two arenas: with one per busy thread, each
// worker kept page buffers of its own, and what they left after a run stayed resident.
void keepPageBuffersForReuse();

// Hands the memory that freed page buffers left with the process back to the system (once a long run such
// as an export has ended), so the process shrinks to what it holds.
void releaseFreedPageMemory();

} // namespace dorvalink::platform
