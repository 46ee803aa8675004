#include "engine/raster/banded_zlib.h"

#include <QList>
#include <QtConcurrent/QtConcurrentMap>

#include <zlib.h>

#include <algorithm>

namespace dorvalink::engine {
namespace {

constexpr int kBandRows = 64;

struct Band {
    int firstRow = 0;
    int rowCount = 0;
    bool last = false;
    QByteArray deflated;
    uLong adler = 1;
    uLong rawLength = 0;
    bool ok = false;
};

// The two header bytes of a zlib stream with a 32 KiB window, announcing the compression level.
QByteArray zlibHeader(int level)
{
    const int levelHint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = levelHint << 6;
    flg += (31 - (cmf * 256 + flg) % 31) % 31; // the header, read as a 16-bit number, is a multiple of 31
    const char header[2] = {char(cmf), char(flg)};
    return QByteArray(header, 2);
}

void appendBigEndian32(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// Raw deflate of the band's rows, ended on a byte boundary (the last band ends the stream).
void compressBand(qsizetype rowBytes, int level, const RowWriter& writeRow, Band& band)
{
    QByteArray raw(rowBytes * band.rowCount, Qt::Uninitialized);
    auto* rows = reinterpret_cast<unsigned char*>(raw.data());
    for (int i = 0; i < band.rowCount; ++i)
        writeRow(band.firstRow + i, rows + i * rowBytes);
    band.rawLength = uLong(raw.size());
    band.adler = adler32(1, reinterpret_cast<const Bytef*>(raw.constData()), uInt(raw.size()));

    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    band.deflated.resize(qsizetype(deflateBound(&stream, uLong(raw.size()))) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(raw.data());
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    stream.avail_out = uInt(band.deflated.size());
    const int result = deflate(&stream, band.last ? Z_FINISH : Z_FULL_FLUSH);
    band.ok = band.last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
    const auto written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    // Only the deflated bytes stay: a band keeps no worst-case room while the others are still made.
    band.deflated.truncate(written);
    band.deflated.squeeze();
}

} // namespace

QByteArray deflateRowBands(int height, qsizetype rowBytes, int level, const RowWriter& writeRow)
{
    if (height <= 0 || rowBytes <= 0)
        return {};
    QList<Band> bands;
    for (int row = 0; row < height; row += kBandRows) {
        Band band;
        band.firstRow = row;
        band.rowCount = std::min(kBandRows, height - row);
        band.last = row + kBandRows >= height;
        bands.append(band);
    }
    QtConcurrent::blockingMap(bands, [&](Band& band) { compressBand(rowBytes, level, writeRow, band); });

    qsizetype total = 2 + 4;
    for (const Band& band : bands) {
        if (!band.ok)
            return {};
        total += band.deflated.size();
    }
    QByteArray stream = zlibHeader(level);
    stream.reserve(total);
    uLong adler = 1;
    for (Band& band : bands) {
        stream.append(band.deflated);
        band.deflated = QByteArray();
        adler = adler32_combine(adler, band.adler, z_off_t(band.rawLength));
    }
    appendBigEndian32(stream, quint32(adler));
    return stream;
}

} // namespace dorvalink::engine
