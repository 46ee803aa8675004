/*
 * Builds big-endian font bytes from the innermost layer outwards. The subtable builders give
 * bodies, cmapTable puts an index before them, sfntFont wraps tables in a directory, and
 * fontCollection places whole fonts behind one header. The offsets come from the sizes of the
 * parts written before, so fields must keep their order and width. Segments and groups are written
 * as given, neither sorted nor checked.
 */
#include "font_fixtures.h"

#include <QtEndian>

namespace dorvalink::test {
namespace {

void put16(QByteArray& out, std::uint32_t value)
{
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

void put32(QByteArray& out, std::uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

} // namespace

QByteArray format4Subtable(const QList<Format4Segment>& segments)
{
    const int segCount = int(segments.size());
    QByteArray endCodes, startCodes, deltas, rangeOffsets, glyphArray;
    for (const auto& s : segments) {
        put16(endCodes, s.endCode);
        put16(startCodes, s.startCode);
        // A negative delta is stored in two's complement, -1 as 0xFFFF, since the format adds it
        // modulo 65536.
        put16(deltas, std::uint16_t(s.idDelta));
    }
    for (int j = 0; j < segCount; ++j) {
        const auto& s = segments[j];
        if (s.glyphs.isEmpty()) {
            put16(rangeOffsets, 0);
            continue;
        }
        // Distance from this idRangeOffset entry to the segment's first glyph entry.
        const int fromEntry = 2 * (segCount - j) + int(glyphArray.size());
        // With two segments, entry 0 stores 2 * 2 + 0 = 4. If its segment adds three glyphs (6
        // bytes), entry 1 stores 2 * 1 + 6 = 8.
        put16(rangeOffsets, std::uint16_t(fromEntry));
        for (auto glyph : s.glyphs)
            put16(glyphArray, glyph);
    }
    QByteArray out;
    put16(out, 4);
    put16(out, 0); // length, unused by the reader
    put16(out, 0);
    // The format holds twice the segment count: 6 for three segments.
    put16(out, std::uint16_t(segCount * 2));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    out += endCodes;
    put16(out, 0); // reserved pad
    // The glyph array must directly follow the range offsets, because their distances run across
    // that border.
    out += startCodes + deltas + rangeOffsets + glyphArray;
    return out;
}

QByteArray format12Subtable(const QList<Format12Group>& groups)
{
    QByteArray out;
    put16(out, 12);
    put16(out, 0);
    // 16 header bytes and 12 per group: two groups give 40.
    put32(out, std::uint32_t(16 + 12 * groups.size()));
    put32(out, 0);
    put32(out, std::uint32_t(groups.size()));
    for (const auto& g : groups) {
        put32(out, g.startCode);
        put32(out, g.endCode);
        put32(out, g.startGlyph);
    }
    return out;
}

QByteArray format0Subtable()
{
    QByteArray out;
    put16(out, 0);
    // 6 header bytes and one glyph byte for each of 256 codes.
    put16(out, 262);
    put16(out, 0);
    for (int i = 0; i < 256; ++i)
        out.append(char(i == 0 ? 0 : 1));
    return out;
}

QByteArray cmapTable(const QList<CmapSubtable>& subtables)
{
    QByteArray header, bodies;
    put16(header, 0);
    put16(header, std::uint16_t(subtables.size()));
    // 4 header bytes and 8 per record, so with two subtables the first body starts at 20.
    const std::uint32_t firstBody = 4 + 8 * std::uint32_t(subtables.size());
    for (const auto& s : subtables) {
        put16(header, s.platform);
        put16(header, s.encoding);
        // Counted from the start of the cmap table, and taken before this body is appended.
        put32(header, firstBody + std::uint32_t(bodies.size()));
        bodies += s.body;
    }
    return header + bodies;
}

QByteArray sfntFont(const QList<QPair<QByteArray, QByteArray>>& tables, std::int64_t base)
{
    QByteArray directory;
    put32(directory, 0x00010000);
    put16(directory, std::uint16_t(tables.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    QByteArray data;
    const std::int64_t firstTable = 12 + 16 * tables.size();
    for (const auto& [tag, bytes] : tables) {
        // Tags need four bytes: a longer one is cut, but a shorter one is not padded and would
        // shift the directory.
        directory += tag.left(4);
        put32(directory, 0); // checksum, unused
        // Offsets count from the start of the file, so a font inside a collection needs its own
        // position added.
        put32(directory, std::uint32_t(base + firstTable + data.size()));
        // The length leaves out the padding: a table of 5 bytes is recorded as 5 but takes up 8.
        put32(directory, std::uint32_t(bytes.size()));
        data += bytes;
        while (data.size() % 4)
            data.append('\0');
    }
    return directory + data;
}

QByteArray fontWithCmap(const QList<CmapSubtable>& subtables)
{
    return sfntFont({{QByteArray("cmap"), cmapTable(subtables)}});
}

QByteArray fontCollection(const QList<QList<QPair<QByteArray, QByteArray>>>& fonts)
{
    QByteArray header("ttcf");
    put32(header, 0x00010000);
    put32(header, std::uint32_t(fonts.size()));
    std::int64_t base = 12 + 4 * fonts.size();
    QByteArray body;
    for (const auto& tables : fonts) {
        put32(header, std::uint32_t(base + body.size()));
        // The base must equal the offset just written to the header. With two fonts the first one
        // gets 12 + 4 * 2 = 20.
        body += sfntFont(tables, base + body.size());
    }
    return header + body;
}

} // namespace dorvalink::test
