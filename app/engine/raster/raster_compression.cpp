#include "engine/raster/raster_compression.h"

#include "common/errors.h"

#include "checked_narrow.h"
#include "parallel_deflate.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <vector>

namespace dorvalink::engine {
namespace {

constexpr qint64 kMinConvertPixels = 256 * 1024;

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

std::vector<Range> splitIntoRanges(qint64 size, qint64 minChunk)
{
    const qint64 byWorkers = std::max<qint64>(1, rasterPool().maxThreadCount());
    const qint64 bySize = std::max<qint64>(1, size / minChunk);
    const qint64 count = std::min(byWorkers, bySize);
    const qint64 step = std::max<qint64>(1, (size + count - 1) / count);
    std::vector<Range> ranges;
    for (qint64 begin = 0; begin < size; begin += step)
        ranges.push_back({begin, std::min(size, begin + step)});
    if (ranges.empty())
        ranges.push_back({0, 0});
    return ranges;
}

} // namespace

QByteArray parallelZlibCompress(const QByteArray& data)
{
    QByteArray out;
    folioforge::zlibCompressInto(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                 folioforge::checkedNarrow<std::size_t>(data.size()), [&out](std::size_t size) {
                                     out.resize(folioforge::checkedNarrow<qsizetype>(size));
                                     return reinterpret_cast<std::uint8_t*>(out.data());
                                 });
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

    auto ranges = splitIntoRanges(pixelCount, kMinConvertPixels);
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
