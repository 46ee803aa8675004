#include "parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace folioforge {
namespace {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kDictionaryBytes = 32 * 1024;
constexpr std::size_t kMinChunkBytes = 512 * 1024;
constexpr std::size_t kMaxChunks = 8;

struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string deflated;
    uLong adler = 1;
    bool ok = false;
};

// Raw deflate of one chunk; the last one finishes the stream, the others end with a sync flush.
void deflateChunk(const std::uint8_t* data, Chunk& chunk, bool last)
{
    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    const std::size_t dictionaryBegin = chunk.begin > kDictionaryBytes ? chunk.begin - kDictionaryBytes : 0;
    if (chunk.begin > dictionaryBegin)
        deflateSetDictionary(&stream, data + dictionaryBegin, static_cast<uInt>(chunk.begin - dictionaryBegin));
    const std::size_t size = chunk.end - chunk.begin;
    // Left uninitialised: only the pages deflate writes are touched, which for a stamp is a small part.
    const std::size_t bound = deflateBound(&stream, static_cast<uLong>(size)) + 16;
    const std::unique_ptr<Bytef[]> output(new Bytef[bound]);
    stream.next_in = const_cast<Bytef*>(data + chunk.begin);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = output.get();
    stream.avail_out = static_cast<uInt>(bound);
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    chunk.ok = (last ? status == Z_STREAM_END : status == Z_OK) && stream.avail_in == 0;
    chunk.deflated.assign(reinterpret_cast<const char*>(output.get()), stream.total_out);
    deflateEnd(&stream);
    chunk.adler = adler32(1L, data + chunk.begin, static_cast<uInt>(size));
}

void writeBigEndian32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

} // namespace

void zlibCompressInto(const std::uint8_t* data, std::size_t size, const CompressedOutput& output)
{
    const std::size_t workers = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    const std::size_t count = std::clamp<std::size_t>(size / kMinChunkBytes, 1, std::min(workers, kMaxChunks));
    const std::size_t step = (size + count - 1) / count;
    std::vector<Chunk> chunks(count);
    for (std::size_t i = 0; i < count; ++i) {
        chunks[i].begin = std::min(size, i * step);
        chunks[i].end = std::min(size, chunks[i].begin + step);
    }

    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < count; ++i)
        helpers.emplace_back([&, i] { deflateChunk(data, chunks[i], i + 1 == count); });
    deflateChunk(data, chunks[0], count == 1);
    for (auto& helper : helpers)
        helper.join();

    std::size_t total = 2 + 4;
    uLong adler = 1L;
    for (const auto& chunk : chunks) {
        if (!chunk.ok)
            throw std::runtime_error("compression failed");
        total += chunk.deflated.size();
        adler = adler32_combine(adler, chunk.adler, static_cast<z_off_t>(chunk.end - chunk.begin));
    }
    std::uint8_t* out = output(total);
    *out++ = 0x78; // deflate, 32 KiB window
    *out++ = 0x9C; // default level
    for (const auto& chunk : chunks)
        out = std::copy(chunk.deflated.begin(), chunk.deflated.end(), out);
    writeBigEndian32(out, static_cast<std::uint32_t>(adler));
}

std::string zlibCompress(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    zlibCompressInto(data, size, [&out](std::size_t total) {
        out.resize(total);
        return reinterpret_cast<std::uint8_t*>(out.data());
    });
    return out;
}

} // namespace folioforge
