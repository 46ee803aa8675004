#include "engine/raster/raster_compression.h"

#include "common/errors.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace dorvalink::engine {
namespace {

constexpr int kCompressionLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
constexpr qint64 kDictionaryBytes = 32 * 1024;
constexpr qint64 kMinChunkBytes = 1 << 20;

// A pool of its own: the caller is already a worker of the global pool and waits here for the chunks.
QThreadPool& rasterPool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return created;
    }();
    return *pool;
}

struct Range {
    qint64 begin;
    qint64 end;
};

std::vector<Range> splitIntoRanges(qint64 size, qint64 minChunk, qint64 alignment)
{
    const qint64 byWorkers = std::max<qint64>(1, rasterPool().maxThreadCount());
    const qint64 bySize = std::max<qint64>(1, size / minChunk);
    const qint64 count = std::min(byWorkers, bySize);
    qint64 step = (size + count - 1) / count;
    step = std::max<qint64>(alignment, step - step % alignment);
    std::vector<Range> ranges;
    for (qint64 begin = 0; begin < size; begin += step)
        ranges.push_back({begin, std::min(size, begin + step)});
    if (ranges.empty())
        ranges.push_back({0, 0});
    return ranges;
}

class RawDeflater {
public:
    RawDeflater()
    {
        if (deflateInit2(&m_stream, kCompressionLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY)
            != Z_OK)
            throw StateError(QStringLiteral("Could not start compression"));
    }
    ~RawDeflater() { deflateEnd(&m_stream); }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    // Deflates [data, data + size) primed with the preceding window; the last chunk finishes the stream,
    // every other one ends on a byte boundary (sync flush) so that the pieces concatenate.
    QByteArray deflateChunk(const char* data, qint64 size, const char* dictionary, qint64 dictionarySize, bool last)
    {
        if (dictionarySize > 0)
            deflateSetDictionary(&m_stream, reinterpret_cast<const Bytef*>(dictionary), uInt(dictionarySize));
        QByteArray out;
        out.resize(qsizetype(deflateBound(&m_stream, uLong(size)) + 16));
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_stream.avail_in = uInt(size);
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
        m_stream.avail_out = uInt(out.size());
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        const int status = deflate(&m_stream, flush);
        if ((last && status != Z_STREAM_END) || (!last && status != Z_OK) || m_stream.avail_in != 0)
            throw StateError(QStringLiteral("Compression failed"));
        out.resize(out.size() - qsizetype(m_stream.avail_out));
        return out;
    }

private:
    z_stream m_stream{};
};

void appendBigEndian32(QByteArray& out, quint32 value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

} // namespace

QByteArray parallelZlibCompress(const QByteArray& data)
{
    const qint64 size = data.size();
    const auto ranges = splitIntoRanges(size, kMinChunkBytes, 1);
    struct Piece {
        QByteArray deflated;
        uLong adler = 0;
        qint64 length = 0;
    };
    std::vector<Piece> pieces(ranges.size());
    std::vector<int> indexes(ranges.size());
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = int(i);

    QtConcurrent::blockingMap(&rasterPool(), indexes, [&](int i) {
        const Range range = ranges[size_t(i)];
        const char* base = data.constData();
        const qint64 dictionaryBegin = std::max<qint64>(0, range.begin - kDictionaryBytes);
        RawDeflater deflater;
        Piece& piece = pieces[size_t(i)];
        piece.deflated = deflater.deflateChunk(base + range.begin, range.end - range.begin, base + dictionaryBegin,
                                               range.begin - dictionaryBegin, size_t(i) + 1 == ranges.size());
        piece.adler = adler32(1L, reinterpret_cast<const Bytef*>(base + range.begin), uInt(range.end - range.begin));
        piece.length = range.end - range.begin;
    });

    qsizetype total = 6;
    for (const auto& piece : pieces)
        total += piece.deflated.size();
    QByteArray out;
    out.reserve(total);
    out.append(char(0x78)).append(char(0x9C));  // deflate, 32 KiB window, default level
    uLong adler = 1L;
    for (const auto& piece : pieces) {
        out.append(piece.deflated);
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.length));
    }
    appendBigEndian32(out, quint32(adler));
    return out;
}

QByteArray convertAndCompressRaster(const QByteArray& bgra, qint64 pixelCount)
{
    if (pixelCount < 0 || bgra.size() != pixelCount * 4)
        throw StateError(QStringLiteral("Invalid raster buffer"));
    QByteArray rgb;
    rgb.resize(qsizetype(pixelCount * 3));
    const auto* in = reinterpret_cast<const uchar*>(bgra.constData());
    auto* out = reinterpret_cast<uchar*>(rgb.data());

    auto ranges = splitIntoRanges(pixelCount, kMinChunkBytes / 4, 1);
    std::atomic<bool> opaque = true;
    QtConcurrent::blockingMap(&rasterPool(), ranges, [&](const Range& range) {
        bool allOpaque = true;
        for (qint64 i = range.begin; i < range.end; ++i) {
            const uchar* pixel = in + 4 * i;
            allOpaque &= pixel[3] == 255;
            uchar* target = out + 3 * i;
            target[0] = pixel[2];
            target[1] = pixel[1];
            target[2] = pixel[0];
        }
        if (!allOpaque)
            opaque.store(false, std::memory_order_relaxed);
    });
    if (!opaque)
        throw StateError(QStringLiteral("Raster page is not opaque"));
    return parallelZlibCompress(rgb);
}

} // namespace dorvalink::engine
