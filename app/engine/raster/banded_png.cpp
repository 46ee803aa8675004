/*
 * Wraps rows of RGB or RGBA samples in a PNG made of the signature, IHDR, a single IDAT and IEND.
 * deflateRowBands calls the row writer from worker threads, so the writer must bear concurrent
 * calls for different rows. The stream is made first, and an empty one ends the work before any of
 * the file is put together.
 */
#include "engine/raster/banded_png.h"

#include "engine/raster/banded_zlib.h"

#include <zlib.h>

namespace dorvalink::engine {
namespace {

constexpr int kCompressionLevel = 1;

void appendBigEndian32(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void appendChunk(QByteArray& png, const char (&type)[5], const QByteArray& data)
{
    appendBigEndian32(png, quint32(data.size()));
    // The checksum covers the type and the data but not the length, so the start is taken after
    // the length. The pointer is fetched only after the appends, which may move the buffer.
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    const auto* checked = reinterpret_cast<const Bytef*>(png.constData() + start);
    appendBigEndian32(png, quint32(crc32(0, checked, uInt(png.size() - start))));
}

} // namespace

QByteArray encodeBandedPng(int width, int height, PngColorType colorType, const PngRowWriter& writeRow)
{
    if (width <= 0 || height <= 0)
        return {};
    const int channels = colorType == PngColorType::rgba ? 4 : 3;
    // Widened before multiplying. Ten RGBA pixels make 40 bytes of samples, 41 with the filter
    // byte.
    const qsizetype samplesPerRow = qsizetype(channels) * width;
    // Every scan line is led by its filter type, 0 (none).
    const QByteArray zlibStream = deflateRowBands(height, 1 + samplesPerRow, kCompressionLevel,
                                                  [&writeRow](int row, unsigned char* target) {
                                                      target[0] = 0;
                                                      writeRow(row, target + 1);
                                                  });
    if (zlibStream.isEmpty())
        return {};

    QByteArray header;
    appendBigEndian32(header, quint32(width));
    appendBigEndian32(header, quint32(height));
    // 8 bits a sample, the colour type, deflate, adaptive filtering, no interlace.
    const char colorTypeByte = colorType == PngColorType::rgba ? '\x06' : '\x02';
    // The explicit length is needed because the zero bytes would otherwise end the string at once.
    header.append('\x08').append(colorTypeByte).append("\x00\x00\x00", 3);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlibStream);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace dorvalink::engine
