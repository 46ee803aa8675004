#pragma once

// Chunked zlib compression of the engine's stamp image planes.
// Plain C++: no Qt, no qpdf.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace folioforge {

// Gives the place to write `size` bytes of output; called once, when the size is known.
using CompressedOutput = std::function<std::uint8_t*(std::size_t size)>;

// One zlib stream (deflate level 6, 32 KiB window, memory level 8, default strategy) of the bytes.
// Inputs of a few MiB are split into chunks deflated side by side on threads of their own; each chunk is
// primed with the 32 KiB before it and ends on a byte boundary, so the pieces join into one valid
// stream. The joined stream is written straight into the caller's memory. A helper thread that cannot
// start leaves its chunk to the calling thread. Every failure, on any thread, is thrown on the calling
// thread once every helper has been joined: std::runtime_error when zlib fails, std::bad_alloc when
// memory runs out, NarrowingError for a chunk too large for zlib's counters.
void zlibCompressInto(const std::uint8_t* data, std::size_t size, const CompressedOutput& output);

// The same, into a string.
std::string zlibCompress(const std::uint8_t* data, std::size_t size);

} // namespace folioforge
