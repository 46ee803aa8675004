#pragma once

// Small font files made by code: just a table directory and a "cmap" table with the subtables a test
// needs, enough for the coverage reader (which reads nothing else).

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace dorvalink::test {

struct Format4Segment {
    std::uint16_t startCode;
    std::uint16_t endCode;
    std::int16_t idDelta;
    // Empty: idRangeOffset 0. Otherwise one glyph per code point of the segment, read through the range
    // offset.
    QList<std::uint16_t> glyphs;
};

struct Format12Group {
    std::uint32_t startCode;
    std::uint32_t endCode;
    std::uint32_t startGlyph;
};

struct CmapSubtable {
    std::uint16_t platform;
    std::uint16_t encoding;
    QByteArray body; // the subtable itself, starting with its format
};

QByteArray format4Subtable(const QList<Format4Segment>& segments);
QByteArray format12Subtable(const QList<Format12Group>& groups);
// A subtable of a format the reader ignores (format 0, 262 bytes).
QByteArray format0Subtable();

QByteArray cmapTable(const QList<CmapSubtable>& subtables);

// A single font holding the given tables (tag, bytes), its table offsets counted from `base`.
QByteArray sfntFont(const QList<QPair<QByteArray, QByteArray>>& tables, std::int64_t base = 0);
QByteArray fontWithCmap(const QList<CmapSubtable>& subtables);
// A "ttcf" collection of fonts each given by its tables.
QByteArray fontCollection(const QList<QList<QPair<QByteArray, QByteArray>>>& fonts);

} // namespace dorvalink::test
