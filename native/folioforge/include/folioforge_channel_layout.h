#pragma once

// The shared layout of the channel buffers and the flags word that both sides write. The flags word is
// written by a lane thread and by the caller's main thread, so every access is atomic (release on write,
// acquire on read).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace folioforge::layout {

inline constexpr std::size_t kReadBufferSize = 65'696;
inline constexpr std::size_t kReadHeaderSize = 160;
inline constexpr std::size_t kReadDataCapacity = 65'536;
inline constexpr std::size_t kReadRequestOffsetAt = 0;
inline constexpr std::size_t kReadRequestCountAt = 8;
inline constexpr std::size_t kReadResponseLengthAt = 16;
inline constexpr std::size_t kReadFlagsAt = 24;
inline constexpr std::size_t kReadPrivateAt = 28;

inline constexpr std::size_t kWriteBufferSize = 262'288;
inline constexpr std::size_t kWriteHeaderSize = 144;
inline constexpr std::size_t kWriteDataCapacity = 262'144;
inline constexpr std::size_t kWriteChunkLengthAt = 0;
inline constexpr std::size_t kWriteFlagsAt = 8;
inline constexpr std::size_t kWritePrivateAt = 12;
inline constexpr std::size_t kPrivateSize = 132;

inline constexpr std::uint32_t kFlagReadReady = 1;
inline constexpr std::uint32_t kFlagClientFailed = 2;
inline constexpr std::uint32_t kFlagWriteTaken = 8;

inline std::atomic_ref<std::uint32_t> flagsWord(void* buffer, std::size_t at)
{
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(buffer) + at));
}

inline void orFlags(void* buffer, std::size_t at, std::uint32_t bits)
{
    flagsWord(buffer, at).fetch_or(bits, std::memory_order_release);
}

inline void clearFlags(void* buffer, std::size_t at, std::uint32_t bits)
{
    flagsWord(buffer, at).fetch_and(~bits, std::memory_order_acq_rel);
}

inline std::uint32_t loadFlags(void* buffer, std::size_t at)
{
    return flagsWord(buffer, at).load(std::memory_order_acquire);
}

inline std::int64_t loadI64(const void* buffer, std::size_t at)
{
    std::int64_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(buffer) + at, sizeof v);
    return v;
}

inline void storeI64(void* buffer, std::size_t at, std::int64_t v)
{
    std::memcpy(static_cast<std::uint8_t*>(buffer) + at, &v, sizeof v);
}

} // namespace folioforge::layout
