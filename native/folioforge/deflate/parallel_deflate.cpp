/*
 * Compresses a buffer into one zlib stream, using several threads when it is large enough.
 * chunksFor splits the input, deflateChunks turns each part into raw deflate data with its own
 * checksum, and zlibCompressInto joins the parts in order between one header and one trailer.
 * Threads share only the read-only input, and each writes to its own Chunk, so no lock is needed;
 * the results are read after the helpers are joined.
 */
#include "parallel_deflate.h"

#include "checked_narrow.h"
#include "fault_injection.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace folioforge {
namespace {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
// As large as the window of 15 bits, the farthest back a deflate match can reach.
constexpr std::size_t kDictionaryBytes = 32 * 1024;
constexpr std::size_t kMinChunkBytes = 512 * 1024;
constexpr std::size_t kMaxChunks = 8;

struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool last = false;
    std::string deflated;
    // 1 is the Adler-32 value of empty input.
    uLong adler = 1;
    std::exception_ptr failure;
};

class DeflateStream {
public:
    DeflateStream()
    {
        // Negative window bits ask for raw deflate, without header or trailer; those may appear
        // just once around the joined parts.
        if (deflateInit2(&m_stream, kLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("compression could not start");
    }
    ~DeflateStream() { deflateEnd(&m_stream); }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    z_stream* operator->() { return &m_stream; }
    z_stream* get() { return &m_stream; }

private:
    z_stream m_stream{};
};

// Raw deflate of one chunk; the last one finishes the stream, the others end with a sync flush.
void deflateChunk(const std::uint8_t* data, Chunk& chunk)
{
    DeflateStream stream;
    // The input just before the chunk serves as dictionary, so matches can reach back over the
    // border. When decompressing, those bytes are already in the window. The first chunk has none.
    const std::size_t dictionaryBegin = chunk.begin > kDictionaryBytes ? chunk.begin - kDictionaryBytes : 0;
    if (chunk.begin > dictionaryBegin)
        deflateSetDictionary(stream.get(), data + dictionaryBegin, checkedNarrow<uInt>(chunk.begin - dictionaryBegin));
    const std::size_t size = chunk.end - chunk.begin;
    // The bound is meant for finishing in one call; the extra bytes leave room for the marker of
    // the sync flush.
    const std::size_t bound = deflateBound(stream.get(), checkedNarrow<uLong>(size)) + 16;
    faults::check(faults::Fault::allocation);
    // Left uninitialised: only the pages deflate writes are touched, which for a stamp is a small part.
    const std::unique_ptr<Bytef[]> output(new Bytef[bound]);
    stream->next_in = const_cast<Bytef*>(data + chunk.begin);
    stream->avail_in = checkedNarrow<uInt>(size);
    stream->next_out = output.get();
    stream->avail_out = checkedNarrow<uInt>(bound);
    // A sync flush ends on a byte boundary without a final block, which lets the next chunk's
    // bytes follow directly.
    const int status = deflate(stream.get(), chunk.last ? Z_FINISH : Z_SYNC_FLUSH);
    if (!(chunk.last ? status == Z_STREAM_END : status == Z_OK) || stream->avail_in != 0)
        throw std::runtime_error("compression failed");
    chunk.deflated.assign(reinterpret_cast<const char*>(output.get()), stream->total_out);
    chunk.adler = adler32_z(1L, data + chunk.begin, size);
}

// Never throws: a chunk that fails keeps its failure for the caller's thread.
void deflateChunkCatching(const std::uint8_t* data, Chunk& chunk) noexcept
{
    try {
        deflateChunk(data, chunk);
    } catch (...) {
        chunk.failure = std::current_exception();
    }
}

std::vector<Chunk> chunksFor(std::size_t size)
{
    // hardware_concurrency may return 0, hence the minimum of 1. With 4 threads, 3 MiB would allow
    // 6 chunks but gets 4 of 768 KiB. Empty input still gets one chunk, which writes the final
    // block.
    const std::size_t workers = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    const std::size_t count = std::clamp<std::size_t>(size / kMinChunkBytes, 1, std::min(workers, kMaxChunks));
    const std::size_t step = (size + count - 1) / count;
    std::vector<Chunk> chunks(count);
    for (std::size_t i = 0; i < count; ++i) {
        chunks[i].begin = std::min(size, i * step);
        chunks[i].end = std::min(size, chunks[i].begin + step);
    }
    chunks.back().last = true;
    return chunks;
}

// Deflates every chunk: the first on this thread, the others on helper threads. A helper that cannot
// start leaves its chunk to this thread. Every started helper is joined before this returns.
void deflateChunks(const std::uint8_t* data, std::vector<Chunk>& chunks)
{
    std::vector<Chunk*> leftOver{&chunks.front()};
    // Room is reserved up front, so noting a left-over chunk or storing a started helper needs no
    // allocation.
    leftOver.reserve(chunks.size());
    std::vector<std::jthread> helpers; // joined when it goes out of scope, on every path
    helpers.reserve(chunks.size());
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        Chunk* chunk = &chunks[i];
        try {
            helpers.push_back(faults::startThread([data, chunk] { deflateChunkCatching(data, *chunk); }));
        } catch (const std::system_error&) {
            leftOver.push_back(chunk);
        }
    }
    for (Chunk* chunk : leftOver)
        deflateChunkCatching(data, *chunk);
}

void writeBigEndian32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

} // namespace

void zlibCompressInto(const std::uint8_t* data, std::size_t size, const CompressedOutput& output)
{
    std::vector<Chunk> chunks = chunksFor(size);
    deflateChunks(data, chunks);

    std::size_t total = 2 + 4;
    uLong adler = 1L;
    for (const auto& chunk : chunks) {
        // The first failure in input order is rethrown before output is called, so the caller's
        // buffer is not requested for a failed run.
        if (chunk.failure)
            std::rethrow_exception(chunk.failure);
        total += chunk.deflated.size();
        // Combining needs the uncompressed length of each part, in input order.
        adler = adler32_combine(adler, chunk.adler, checkedNarrow<z_off_t>(chunk.end - chunk.begin));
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
    // The string already has its final size when its pointer is handed out, so the pointer stays
    // valid while the parts are copied in.
    zlibCompressInto(data, size, [&out](std::size_t total) {
        out.resize(total);
        return reinterpret_cast<std::uint8_t*>(out.data());
    });
    return out;
}

} // namespace folioforge
