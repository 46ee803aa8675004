#include "engine/raster/banded_png.h"

#include <QList>
#include <QtConcurrent/QtConcurrentMap>

#include <zlib.h>

#include <algorithm>

namespace dorvalink::engine {
namespace {

// Rows per independently compressed band. Fixed, so the bytes never depend on the number of threads.
constexpr int kBandRows = 64;
constexpr int kCompressionLevel = 1;

struct Band {
    int firstRow = 0;
    int rowCount = 0;
    bool last = false;
    QByteArray deflated;
    uLong adler = 1;
    uLong rawLength = 0;
    bool ok = false;
};

void appendBigEndian32(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void appendChunk(QByteArray& png, const char (&type)[5], const QByteArray& data)
{
    appendBigEndian32(png, quint32(data.size()));
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    const auto* checked = reinterpret_cast<const Bytef*>(png.constData() + start);
    appendBigEndian32(png, quint32(crc32(0, checked, uInt(png.size() - start))));
}

// Raw deflate of the band's scan lines (each led by filter type 0), ended on a byte boundary (the last
// band ends the stream), so the bands join into one zlib stream.
void compressBand(qsizetype samplesPerRow, const PngRowWriter& writeRow, Band& band)
{
    const qsizetype rowBytes = 1 + samplesPerRow;
    QByteArray raw(rowBytes * band.rowCount, Qt::Uninitialized);
    auto* rows = reinterpret_cast<unsigned char*>(raw.data());
    for (int i = 0; i < band.rowCount; ++i) {
        rows[i * rowBytes] = 0;
        writeRow(band.firstRow + i, rows + i * rowBytes + 1);
    }
    band.rawLength = uLong(raw.size());
    band.adler = adler32(1, reinterpret_cast<const Bytef*>(raw.constData()), uInt(raw.size()));

    z_stream stream{};
    if (deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    band.deflated.resize(qsizetype(deflateBound(&stream, uLong(raw.size()))) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(raw.data());
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    stream.avail_out = uInt(band.deflated.size());
    const int result = deflate(&stream, band.last ? Z_FINISH : Z_FULL_FLUSH);
    band.ok = band.last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
    band.deflated.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
}

} // namespace

QByteArray encodeBandedPng(int width, int height, PngColorType colorType, const PngRowWriter& writeRow)
{
    if (width <= 0 || height <= 0)
        return {};
    const int channels = colorType == PngColorType::rgba ? 4 : 3;
    const qsizetype samplesPerRow = qsizetype(channels) * width;

    QList<Band> bands;
    for (int row = 0; row < height; row += kBandRows) {
        Band band;
        band.firstRow = row;
        band.rowCount = std::min(kBandRows, height - row);
        band.last = row + kBandRows >= height;
        bands.append(band);
    }
    QtConcurrent::blockingMap(bands, [&](Band& band) { compressBand(samplesPerRow, writeRow, band); });

    QByteArray zlibStream("\x78\x01", 2);
    uLong adler = 1;
    for (const Band& band : bands) {
        if (!band.ok)
            return {};
        zlibStream.append(band.deflated);
        adler = adler32_combine(adler, band.adler, z_off_t(band.rawLength));
    }
    appendBigEndian32(zlibStream, quint32(adler));

    QByteArray header;
    appendBigEndian32(header, quint32(width));
    appendBigEndian32(header, quint32(height));
    // 8 bits a sample, the colour type, deflate, adaptive filtering, no interlace.
    const char colorTypeByte = colorType == PngColorType::rgba ? '\x06' : '\x02';
    header.append('\x08').append(colorTypeByte).append("\x00\x00\x00", 3);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlibStream);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace dorvalink::engine
