#include "engine/stamp/stamp_png_encoder.h"

#include <QList>
#include <QtConcurrent/QtConcurrentMap>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dorvalink::engine {
namespace {

// Rows per independently compressed band. Fixed, so the bytes never depend on the number of threads.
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

// One filtered scan line (filter type 0) of straight RGBA, alpha scaled by opacity / 65536.
void writeRow(const QRgb* source, int width, unsigned opacity, unsigned char* target)
{
    *target++ = 0;
    for (int x = 0; x < width; ++x, target += 4) {
        const QRgb pixel = source[x];
        const unsigned alpha = qAlpha(pixel);
        if (alpha == 0) {
            target[0] = target[1] = target[2] = target[3] = 0;
            continue;
        }
        const auto straight = [alpha](unsigned channel) { return (unsigned char)((channel * 255 + alpha / 2) / alpha); };
        target[0] = straight(qRed(pixel));
        target[1] = straight(qGreen(pixel));
        target[2] = straight(qBlue(pixel));
        target[3] = (unsigned char)((alpha * opacity + 32768) >> 16);
    }
}

// Raw deflate of the band's scan lines, ended on a byte boundary (the last band ends the stream), so the
// bands join into one zlib stream.
void compressBand(const QImage& image, unsigned opacity, Band& band)
{
    const qsizetype rowBytes = 1 + 4 * qsizetype(image.width());
    QByteArray raw(rowBytes * band.rowCount, Qt::Uninitialized);
    for (int i = 0; i < band.rowCount; ++i)
        writeRow(reinterpret_cast<const QRgb*>(image.constScanLine(band.firstRow + i)), image.width(), opacity,
                 reinterpret_cast<unsigned char*>(raw.data()) + i * rowBytes);
    band.rawLength = uLong(raw.size());
    band.adler = adler32(1, reinterpret_cast<const Bytef*>(raw.constData()), uInt(raw.size()));

    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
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

QByteArray encodeStampPng(const QImage& premultiplied, double opacity)
{
    if (premultiplied.isNull() || premultiplied.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    const unsigned scaledOpacity = unsigned(std::lround(std::clamp(opacity, 0.0, 1.0) * 65536.0));
    const int height = premultiplied.height();

    QList<Band> bands;
    for (int row = 0; row < height; row += kBandRows) {
        Band band;
        band.firstRow = row;
        band.rowCount = std::min(kBandRows, height - row);
        band.last = row + kBandRows >= height;
        bands.append(band);
    }
    QtConcurrent::blockingMap(bands, [&](Band& band) { compressBand(premultiplied, scaledOpacity, band); });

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
    appendBigEndian32(header, quint32(premultiplied.width()));
    appendBigEndian32(header, quint32(height));
    header.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, adaptive filtering, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlibStream);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace dorvalink::engine
