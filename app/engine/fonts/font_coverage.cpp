/*
 * Finds out which code points a font's cmap maps to a glyph. Loading goes from the table
 * directories to each cmap and records where its usable Unicode subtables start; lookups then read
 * those subtables straight from the kept bytes. The candidate ranges come from the same offsets
 * but list whole groups and segments, so they can include code points without a glyph. Font data
 * is read through a bounds-checked view: code that tolerates truncated data asks `has` first, and
 * any other read past the end throws.
 */
#include "engine/fonts/font_coverage.h"

#include "common/errors.h"

#include <algorithm>
#include <optional>

namespace dorvalink::engine {
namespace {

constexpr std::int64_t kCollectionHeaderSize = 12;
constexpr std::int64_t kTableDirectoryHeaderSize = 12;
// Tag, checksum, offset and length, four bytes each, which puts the offset at byte 8.
constexpr std::int64_t kTableRecordSize = 16;

// Big-endian reads over untrusted bytes. `has` answers whether a range lies inside the data; the read
// functions throw RangeError instead of reading past the end.
class FontBytes {
public:
    // Keeps a bare pointer, so the array must outlive this view and stay unmodified meanwhile.
    explicit FontBytes(const QByteArray& bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.constData())), m_size(bytes.size())
    {
    }

    std::int64_t size() const { return m_size; }
    bool has(std::int64_t offset, std::int64_t length) const
    {
        // Subtracts instead of adding, because offset + length could overflow. With a size of 10,
        // offset 8 passes with length 2 and fails with length 3.
        return offset >= 0 && length >= 0 && offset <= m_size && length <= m_size - offset;
    }

    std::uint32_t uint16(std::int64_t offset) const
    {
        require(offset, 2);
        return (std::uint32_t(m_data[offset]) << 8) | m_data[offset + 1];
    }

    std::uint32_t uint32(std::int64_t offset) const
    {
        require(offset, 4);
        return (std::uint32_t(m_data[offset]) << 24) | (std::uint32_t(m_data[offset + 1]) << 16)
            | (std::uint32_t(m_data[offset + 2]) << 8) | m_data[offset + 3];
    }

    bool tagAt(std::int64_t offset, const char (&tag)[5]) const
    {
        require(offset, 4);
        return m_data[offset] == std::uint8_t(tag[0]) && m_data[offset + 1] == std::uint8_t(tag[1])
            && m_data[offset + 2] == std::uint8_t(tag[2]) && m_data[offset + 3] == std::uint8_t(tag[3]);
    }

private:
    void require(std::int64_t offset, std::int64_t length) const
    {
        if (!has(offset, length))
            throw RangeError(QStringLiteral("Font data ends at %1; a read of %2 bytes at %3 is outside it")
                                 .arg(m_size).arg(length).arg(offset));
    }

    const unsigned char* m_data;
    std::int64_t m_size;
};

std::optional<std::int64_t> findCmapTableOffset(const FontBytes& bytes, std::int64_t directory)
{
    if (!bytes.has(directory, kTableDirectoryHeaderSize))
        return std::nullopt;
    const std::uint32_t tableCount = bytes.uint16(directory + 4);
    for (std::uint32_t k = 0; k < tableCount; ++k) {
        const std::int64_t record = directory + kTableDirectoryHeaderSize + kTableRecordSize * k;
        // The table count is only the file's claim; the walk ends at the first record that leaves
        // the data.
        if (!bytes.has(record, kTableRecordSize))
            break;
        // The stored offset counts from the start of the file, not from this directory, so it also
        // holds for later fonts of a collection.
        if (bytes.tagAt(record, "cmap"))
            return bytes.uint32(record + 8);
    }
    return std::nullopt;
}

// Platform 0 is Unicode; platform 3 is Windows, with encoding 1 for the Basic Multilingual Plane
// and 10 for all of Unicode. Codes in other encodings need not be Unicode code points, so looking
// one up there could give a wrong answer.
bool isUnicodeEncoding(std::uint32_t platform, std::uint32_t encoding)
{
    return platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
}

std::optional<CmapTable> readCmapTable(const QByteArray& data, const FontBytes& bytes,
                                       std::optional<std::int64_t> cmapOffset)
{
    if (!cmapOffset || !bytes.has(*cmapOffset, 4))
        return std::nullopt;
    const std::int64_t cmap = *cmapOffset;
    // Shares the buffer by reference count, which keeps the bytes alive for later lookups.
    CmapTable table{data};
    const std::uint32_t subtableCount = bytes.uint16(cmap + 2);
    for (std::uint32_t i = 0; i < subtableCount; ++i) {
        const std::int64_t record = cmap + 4 + 8 * std::int64_t(i);
        if (!bytes.has(record, 8))
            break;
        // Subtable offsets are relative to the cmap table, so its own position is added to make
        // them absolute.
        const std::int64_t subtable = cmap + bytes.uint32(record + 4);
        // One bad offset skips only its own record, while a record outside the data ends the loop,
        // since the following ones lie further out.
        if (!bytes.has(subtable, 2))
            continue;
        if (!isUnicodeEncoding(bytes.uint16(record), bytes.uint16(record + 2)))
            continue;
        const std::uint32_t format = bytes.uint16(subtable);
        // Among several format-12 subtables the last one is kept, among format-4 subtables the
        // first.
        if (format == 12)
            table.format12Offset = subtable;
        else if (format == 4 && table.format4Offset < 0)
            table.format4Offset = subtable;
    }
    if (table.format12Offset < 0 && table.format4Offset < 0)
        return std::nullopt;
    return table;
}

// A binary search, which relies on the file listing its groups in ascending order without overlap.
// A group outside the data ends it as not covered, without an exception.
bool format12Covers(const FontBytes& bytes, std::int64_t subtable, char32_t codePoint)
{
    if (!bytes.has(subtable, 16))
        return false;
    const std::int64_t groupCount = bytes.uint32(subtable + 12);
    std::int64_t lo = 0;
    std::int64_t hi = groupCount - 1;
    while (lo <= hi) {
        const std::int64_t mid = (lo + hi) / 2;
        const std::int64_t group = subtable + 16 + 12 * mid;
        if (!bytes.has(group, 12))
            return false;
        const std::int64_t start = bytes.uint32(group);
        const std::int64_t end = bytes.uint32(group + 4);
        const std::int64_t startGlyph = bytes.uint32(group + 8);
        // Glyph ids run on through a group: with start 65 and start glyph 36, code point 67 has
        // glyph 38. Glyph 0 means missing, so a group that starts at glyph 0 does not cover its
        // first code point.
        if (codePoint < start)
            hi = mid - 1;
        else if (codePoint <= end)
            return startGlyph + (codePoint - start) != 0;
        else
            lo = mid + 1;
    }
    return false;
}

bool format4Covers(const FontBytes& bytes, std::int64_t subtable, char32_t codePoint)
{
    // Format 4 stores 16-bit codes, so it cannot map anything above U+FFFF.
    if (!bytes.has(subtable, 16) || codePoint >= 65536)
        return false;
    // The file stores twice the segment count. End codes, two bytes of padding, start codes,
    // deltas and range offsets follow one another; with 3 segments and the subtable at 0, the four
    // arrays begin at 14, 22, 28 and 34.
    const std::int64_t segmentCount = bytes.uint16(subtable + 6) / 2;
    const std::int64_t endCodes = subtable + 14;
    const std::int64_t startCodes = endCodes + 2 * segmentCount + 2;
    const std::int64_t idDeltas = startCodes + 2 * segmentCount;
    const std::int64_t idRangeOffsets = startCodes + 4 * segmentCount;
    // The first segment containing the code point decides. These reads have no prior `has` test,
    // so cut arrays raise RangeError, which CodePointCoverage::of catches and records.
    for (std::int64_t j = 0; j < segmentCount; ++j) {
        const std::uint32_t startCode = bytes.uint16(startCodes + 2 * j);
        const std::uint32_t endCode = bytes.uint16(endCodes + 2 * j);
        if (startCode > codePoint || codePoint > endCode)
            continue;
        const std::uint32_t delta = bytes.uint16(idDeltas + 2 * j);
        const std::int64_t rangeOffsetAddress = idRangeOffsets + 2 * j;
        const std::uint32_t rangeOffset = bytes.uint16(rangeOffsetAddress);
        // The sum wraps at 65536, which lets a delta act as a negative number: code point 65 with
        // delta 65507 gives glyph 36.
        if (rangeOffset == 0)
            return ((codePoint + delta) & 0xFFFF) != 0;
        // The range offset counts bytes from its own entry's address. With the entry at 100, an
        // offset of 8 and the segment's third code, the glyph is read at 100 + 8 + 4 = 112.
        const std::int64_t glyphAddress = rangeOffsetAddress + rangeOffset + 2 * (codePoint - startCode);
        if (!bytes.has(glyphAddress, 2))
            return false;
        const std::uint32_t glyph = bytes.uint16(glyphAddress);
        // A stored 0 means no glyph and is tested before the delta is added, which could turn it
        // into another glyph's id.
        return glyph != 0 && ((glyph + delta) & 0xFFFF) != 0;
    }
    return false;
}

constexpr char32_t kLastCodePoint = 0x10FFFF;

void addFormat12Ranges(const FontBytes& bytes, std::int64_t subtable, QList<std::pair<char32_t, char32_t>>& ranges)
{
    if (!bytes.has(subtable, 16))
        return;
    const std::int64_t groupCount = bytes.uint32(subtable + 12);
    // The count can claim about four billion groups; the range check below ends the loop where the
    // data does.
    for (std::int64_t i = 0; i < groupCount; ++i) {
        const std::int64_t group = subtable + 16 + 12 * i;
        if (!bytes.has(group, 12))
            return;
        const std::uint32_t start = bytes.uint32(group);
        // The cap keeps callers that step through a range within Unicode. A group starting beyond
        // it gets an end below its start and is dropped.
        const std::uint32_t end = std::min<std::uint32_t>(bytes.uint32(group + 4), kLastCodePoint);
        if (start <= end)
            ranges.append({start, end});
    }
}

void addFormat4Ranges(const FontBytes& bytes, std::int64_t subtable, QList<std::pair<char32_t, char32_t>>& ranges)
{
    if (!bytes.has(subtable, 16))
        return;
    const std::int64_t segmentCount = bytes.uint16(subtable + 6) / 2;
    const std::int64_t endCodes = subtable + 14;
    const std::int64_t startCodes = endCodes + 2 * segmentCount + 2;
    // Checks start codes, deltas and range offsets together, two bytes each per segment; the end
    // codes lie before them and so are included. If they are cut short, a lookup of any 16-bit
    // code point may throw, so the whole plane stays a candidate.
    if (!bytes.has(startCodes, 6 * segmentCount)) {
        ranges.append({0, 0xFFFF});
        return;
    }
    for (std::int64_t j = 0; j < segmentCount; ++j) {
        const std::uint32_t start = bytes.uint16(startCodes + 2 * j);
        const std::uint32_t end = bytes.uint16(endCodes + 2 * j);
        if (start <= end)
            ranges.append({start, end});
    }
}

} // namespace

QList<std::pair<char32_t, char32_t>> candidateCodePointRanges(const FontCoverage& coverage)
{
    QList<std::pair<char32_t, char32_t>> ranges;
    for (const CmapTable& table : coverage.tables()) {
        const FontBytes bytes(table.fontBytes);
        // Follows the same preference as cmapTableCovers, so the ranges describe the subtable a
        // lookup really reads.
        if (table.format12Offset >= 0)
            addFormat12Ranges(bytes, table.format12Offset, ranges);
        else if (table.format4Offset >= 0)
            addFormat4Ranges(bytes, table.format4Offset, ranges);
    }
    std::sort(ranges.begin(), ranges.end());
    QList<std::pair<char32_t, char32_t>> merged;
    for (const auto& range : ranges) {
        // The + 1 also joins ranges that only touch: 65-70 and 71-80 become 65-80. Input sorted by
        // start makes comparing with the last merged range enough.
        if (!merged.isEmpty() && range.first <= merged.last().second + 1)
            merged.last().second = std::max(merged.last().second, range.second);
        else
            merged.append(range);
    }
    return merged;
}

QList<std::int64_t> splitFontCollection(const QByteArray& fontBytes)
{
    const FontBytes bytes(fontBytes);
    // Anything without the collection tag, even data too short for the header, is taken as one
    // font at offset 0; findCmapTableOffset then rejects it if no directory fits.
    if (!bytes.has(0, kCollectionHeaderSize) || !bytes.tagAt(0, "ttcf"))
        return {0};
    QList<std::int64_t> directories;
    const std::int64_t fontCount = bytes.uint32(8);
    for (std::int64_t j = 0; j < fontCount && bytes.has(kCollectionHeaderSize + 4 * j, 4); ++j) {
        const std::int64_t directory = bytes.uint32(kCollectionHeaderSize + 4 * j);
        // Offsets past the end are left out, so a damaged collection can yield an empty list.
        if (directory < bytes.size())
            directories.append(directory);
    }
    return directories;
}

FontCoverage loadFontCoverage(const QByteArray& fontBytes)
{
    // A deep copy: the caller's array may be a raw-data view of a buffer it changes later.
    return loadFontCoverageOfOwnedBytes(QByteArray(fontBytes.constData(), fontBytes.size()));
}

FontCoverage loadFontCoverageOfOwnedBytes(const QByteArray& data)
{
    const FontBytes bytes(data);
    QList<CmapTable> tables;
    for (const std::int64_t directory : splitFontCollection(data)) {
        // A font without a usable cmap adds no entry, so an index into the tables need not be the
        // font's index in the file.
        if (auto table = readCmapTable(data, bytes, findCmapTableOffset(bytes, directory)))
            tables.append(std::move(*table));
    }
    return FontCoverage(std::move(tables));
}

bool cmapTableCovers(const CmapTable& table, char32_t codePoint)
{
    const FontBytes bytes(table.fontBytes);
    // A miss in format 12 is final; format 4 is not asked as well.
    if (table.format12Offset >= 0)
        return format12Covers(bytes, table.format12Offset, codePoint);
    if (table.format4Offset >= 0)
        return format4Covers(bytes, table.format4Offset, codePoint);
    return false;
}

// The fonts of a collection count together, and the first that covers the code point ends the
// search before later tables are read.
bool fontCoversCodePoint(const FontCoverage& coverage, char32_t codePoint)
{
    for (const CmapTable& table : coverage.tables()) {
        if (cmapTableCovers(table, codePoint))
            return true;
    }
    return false;
}

bool isPrintableCodePoint(char32_t codePoint)
{
    // The range from 127 to 159 is DEL and the C1 controls. The space, 32, counts as printable, so
    // a font has to map it.
    return !(codePoint < 32 || (codePoint >= 127 && codePoint <= 159) || codePoint == 0x2028
             || codePoint == 0x2029);
}

bool coversWholeText(const FontCoverage& coverage, const QString& text)
{
    bool covered = true;
    forEachCodePoint(text, [&](char32_t codePoint, qsizetype, qsizetype) {
        if (isPrintableCodePoint(codePoint) && !fontCoversCodePoint(coverage, codePoint))
            covered = false;
        // Stops the walk at the first miss. Empty text is covered, even by an empty coverage.
        return covered;
    });
    return covered;
}

// Copies and parses the font on each call; to test several texts, load the coverage once and reuse
// it.
bool fontBytesCoverText(const QByteArray& fontBytes, const QString& text)
{
    return coversWholeText(loadFontCoverage(fontBytes), text);
}

} // namespace dorvalink::engine
