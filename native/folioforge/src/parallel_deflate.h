#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace folioforge {

// One zlib stream (deflate level 6, 32 KiB window) of the bytes. Inputs of a few MiB are split into
// chunks deflated side by side on threads of their own; each chunk is primed with the 32 KiB before it
// and ends on a byte boundary, so the pieces join into one valid stream. Throws std::runtime_error when
// zlib fails.
std::string zlibCompress(const std::uint8_t* data, std::size_t size);

} // namespace folioforge
