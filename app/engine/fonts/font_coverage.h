#pragma once

// Which code points a font file can draw, read straight from its character-to-glyph map ("cmap") without
// handing the file to the toolkit. Font bytes come from the user's machine or from imported recipes, so
// every read is checked against the length of the data and done with 64-bit offsets.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace dorvalink::engine {

// The usable subtables of one font of a file. Offsets count from the start of the file; -1 means absent.
struct CmapTable {
    QByteArray fontBytes;
    std::int64_t format12Offset = -1;
    std::int64_t format4Offset = -1;
};

// One CmapTable per font of the file that has a usable subtable, in file order. Empty for bytes that are
// not a font: such a coverage covers nothing.
class FontCoverage {
public:
    FontCoverage() = default;
    explicit FontCoverage(QList<CmapTable> tables) : m_tables(std::move(tables)) {}

    const QList<CmapTable>& tables() const { return m_tables; }
    bool isEmpty() const { return m_tables.isEmpty(); }

private:
    QList<CmapTable> m_tables;
};

// Copies the bytes once; later changes of the caller's buffer do not reach the coverage.
FontCoverage loadFontCoverage(const QByteArray& fontBytes);
// The same over bytes the caller already owns and never changes (an owning QByteArray: a change to a
// shared copy detaches it), without a second copy of a large font.
FontCoverage loadFontCoverageOfOwnedBytes(const QByteArray& ownedBytes);

// Throws RangeError when a format-4 subtable's segment arrays run past the end of the data.
bool fontCoversCodePoint(const FontCoverage& coverage, char32_t codePoint);
bool cmapTableCovers(const CmapTable& table, char32_t codePoint);

// Control characters and the line and paragraph separators never need a glyph.
bool isPrintableCodePoint(char32_t codePoint);

// True when every printable code point of the text is covered (a surrogate pair is one code point).
bool coversWholeText(const FontCoverage& coverage, const QString& text);
bool fontBytesCoverText(const QByteArray& fontBytes, const QString& text);

// Inclusive code-point ranges outside which the coverage covers nothing (and no lookup fails): the
// format-12 groups, the format-4 segments, or the whole Basic Multilingual Plane for a format-4 table whose
// segment arrays are cut short. Sorted and merged.
QList<std::pair<char32_t, char32_t>> candidateCodePointRanges(const FontCoverage& coverage);

// Offsets of the table directories of the fonts in the file (one entry, 0, for a single font).
QList<std::int64_t> splitFontCollection(const QByteArray& fontBytes);

// Calls `visit(codePoint, index, length)` for every code point of the text (a surrogate pair is one code
// point, a lone surrogate stands for itself) until it returns false.
template <typename Visit>
void forEachCodePoint(const QString& text, Visit&& visit)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        char32_t codePoint = text[i].unicode();
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (!visit(codePoint, i, length))
            return;
        i += length;
    }
}

} // namespace dorvalink::engine
