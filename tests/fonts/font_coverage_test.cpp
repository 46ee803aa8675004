/*
 * Checks which code points a font is judged to cover, from its cmap bytes up to whole texts. Most
 * fonts are assembled in memory from fixture helpers, so each test controls the exact segments and
 * groups; a few use fonts installed on the machine. loadFontCoverage picks the usable subtables,
 * fontCoversCodePoint looks up one character, and coversWholeText builds on such answers for a
 * string. Damaged data may yield an empty coverage on loading or a RangeError on lookup, but no
 * other failure. CodePointCoverage, the remembered form, is held to the same answers.
 */
#include "engine/fonts/font_coverage.h"
#include "engine/fonts/font_coverage_cache.h"

#include "common/errors.h"
#include "font_fixtures.h"
#include "installed_fonts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

namespace {

// A segment is start, end, delta and optional glyph list. Here A maps to 0x41 - 0x40 = 1 and Z to
// 26. The closing 0xFFFF segment with delta 1 wraps to glyph 0, so it covers nothing.
QByteArray latinFormat4() { return format4Subtable({{0x41, 0x5A, -0x40, {}}, {0xFFFF, 0xFFFF, 1, {}}}); }

} // namespace

TEST(FontCoverageTest, SubtableChoiceFollowsPlatformEncodingAndFormat)
{
    const QByteArray f4 = latinFormat4();                               // A-Z
    const QByteArray f12 = format12Subtable({{0x1F600, 0x1F64F, 100}}); // emoji only
    struct Case {
        const char* name;
        QList<CmapSubtable> subtables;
        char32_t codePoint;
        bool covered;
    };
    // Subtables are given as platform, encoding and bytes. The fonts are built so that the wrong
    // choice flips the answer: 'A' is only in the format 4 table, so "not covered" proves that the
    // emoji-only format 12 table was used alone. In the U+FFFF case a lookup cut to 16 bits would
    // turn 0x10000 into 0, find glyph 1 and wrongly say yes.
    const Case cases[] = {
        {"windows BMP format 4", {{3, 1, f4}}, U'A', true},
        {"unicode platform, any encoding", {{0, 3, f4}}, U'Z', true},
        {"format 12 wins over format 4", {{3, 10, f12}, {3, 1, f4}}, U'A', false},
        {"format 12 answers supplementary", {{3, 10, f12}, {3, 1, f4}}, 0x1F600, true},
        {"format 12 listed after format 4 still wins", {{3, 1, f4}, {3, 10, f12}}, U'B', false},
        {"macintosh subtable alone covers nothing", {{1, 0, f4}}, U'A', false},
        {"windows symbol encoding is ignored", {{3, 0, f4}}, U'A', false},
        {"format 0 is ignored", {{3, 1, format0Subtable()}}, U'A', false},
        {"format 4 never covers above U+FFFF", {{3, 1, format4Subtable({{0, 0xFFFE, 1, {}}})}}, 0x10000, false},
        {"the first format 4 stays", {{0, 3, f4}, {3, 1, format4Subtable({{0x61, 0x7A, 1, {}}})}}, U'a', false},
    };
    for (const Case& c : cases) {
        const FontCoverage coverage = loadFontCoverage(fontWithCmap(c.subtables));
        EXPECT_EQ(fontCoversCodePoint(coverage, c.codePoint), c.covered) << c.name;
    }
    EXPECT_TRUE(loadFontCoverage(fontWithCmap({{1, 0, f4}})).isEmpty());
}

TEST(FontCoverageTest, GlyphZeroMeansNotCovered)
{
    // Segment 0x30-0x33: delta 0 with glyphs [0, 5, 0xFFFF, 7]; 0xFFFF + delta 1 wraps to 0.
    const QByteArray f4 = format4Subtable({{0x30, 0x33, 1, {0, 5, 0xFFFF, 7}},
                                           {0x40, 0x41, -0x40, {}}, // 0x40 + delta = 0
                                           {0xFFFF, 0xFFFF, 1, {}}});
    // A stored glyph 0 means missing before the delta is added, so 0x30 is not covered although 0
    // + 1 is 1. 0x31 gives 5 + 1 = 6, and 0x34 falls in the gap before the next segment.
    const FontCoverage viaFormat4 = loadFontCoverage(fontWithCmap({{3, 1, f4}}));
    EXPECT_FALSE(fontCoversCodePoint(viaFormat4, 0x30));
    EXPECT_TRUE(fontCoversCodePoint(viaFormat4, 0x31));
    EXPECT_FALSE(fontCoversCodePoint(viaFormat4, 0x32));
    EXPECT_TRUE(fontCoversCodePoint(viaFormat4, 0x33));
    EXPECT_FALSE(fontCoversCodePoint(viaFormat4, 0x40));
    EXPECT_TRUE(fontCoversCodePoint(viaFormat4, 0x41));
    EXPECT_FALSE(fontCoversCodePoint(viaFormat4, 0x34));

    // A group is first code, last code and first glyph, and glyphs count up from there: 0x21 gives
    // 1, 0x17F gives 3 + 0x7F = 130, and 0x2A6E0 is one past the last group.
    const QByteArray f12 = format12Subtable({{0x20, 0x7E, 0}, {0x100, 0x17F, 3}, {0x20000, 0x2A6DF, 9000}});
    const FontCoverage viaFormat12 = loadFontCoverage(fontWithCmap({{3, 10, f12}}));
    EXPECT_FALSE(fontCoversCodePoint(viaFormat12, 0x20)); // start glyph 0 at the group's start
    EXPECT_TRUE(fontCoversCodePoint(viaFormat12, 0x21));
    EXPECT_TRUE(fontCoversCodePoint(viaFormat12, 0x17F));
    EXPECT_FALSE(fontCoversCodePoint(viaFormat12, 0x80));
    EXPECT_TRUE(fontCoversCodePoint(viaFormat12, 0x20001));
    EXPECT_FALSE(fontCoversCodePoint(viaFormat12, 0x2A6E0));
}

TEST(FontCoverageTest, CollectionsKeepOnlyFontsWithAUsableCmap)
{
    const QByteArray hangul = format4Subtable({{0xAC00, 0xD7A3, 1, {}}, {0xFFFF, 0xFFFF, 1, {}}});
    const QByteArray collection = fontCollection({
        {{QByteArray("head"), QByteArray(54, '\0')}},                 // no cmap at all
        {{QByteArray("cmap"), cmapTable({{1, 0, latinFormat4()}})}},  // Macintosh only
        {{QByteArray("cmap"), cmapTable({{3, 1, hangul}})}},
    });
    const FontCoverage coverage = loadFontCoverage(collection);
    // One table from three fonts: those without a cmap or with only a Macintosh one leave no entry
    // behind.
    ASSERT_EQ(coverage.tables().size(), 1);
    EXPECT_TRUE(fontCoversCodePoint(coverage, U'가'));
    EXPECT_FALSE(fontCoversCodePoint(coverage, U'A'));

    // A directory offset past the end is skipped; a count larger than the file holds stops at its end.
    QByteArray damaged = collection;
    // Byte 11 is the low byte of the font count, and bytes 12 to 15 hold the first directory
    // offset, which becomes 0x7F7F0000 or more.
    damaged[11] = char(9);                       // nine fonts announced
    damaged[12] = damaged[13] = char(0x7F);      // first font's directory far past the end
    const QList<std::int64_t> directories = splitFontCollection(damaged);
    ASSERT_FALSE(directories.isEmpty());
    // Entries after the third are not real offsets, so the test asks only that each returned one
    // lies inside the data.
    for (const std::int64_t directory : directories)
        EXPECT_LT(directory, damaged.size());
    // Rebuilds the damaged offset from its two untouched low bytes to show that it was left out
    // and not merely moved.
    EXPECT_NE(directories.first(), 0x7F7F0000 | (std::uint8_t(damaged[14]) << 8) | std::uint8_t(damaged[15]));
    EXPECT_TRUE(fontCoversCodePoint(loadFontCoverage(damaged), U'가'));
}

TEST(FontCoverageTest, WholeTextNeedsOnlyPrintableCodePoints)
{
    const FontCoverage empty;
    const FontCoverage latin = loadFontCoverage(fontWithCmap({{3, 1, latinFormat4()}}));
    const FontCoverage withEmoji = loadFontCoverage(fontWithCmap({{3, 10, format12Subtable({{0x41, 0x5A, 1}, {0x1F600, 0x1F600, 50}})}}));

    // The edges matter: 31 and 127 to 159 are control characters, while 32 and 160 just outside
    // those ranges count as printable.
    for (char32_t c : {U'\0', U'\n', char32_t(31), char32_t(127), char32_t(159), char32_t(0x2028), char32_t(0x2029)})
        EXPECT_FALSE(isPrintableCodePoint(c)) << unsigned(c);
    for (char32_t c : {U' ', U'~', char32_t(160), U'가', char32_t(0x1F600), char32_t(0xD800)})
        EXPECT_TRUE(isPrintableCodePoint(c)) << unsigned(c);

    // Nothing here needs a glyph, so even a coverage without tables passes; the same holds for the
    // empty text.
    EXPECT_TRUE(coversWholeText(empty, QStringLiteral("\n\r\t\u2028\u2029\u0085")));
    EXPECT_TRUE(coversWholeText(empty, QString()));
    EXPECT_FALSE(coversWholeText(empty, QStringLiteral("A")));
    EXPECT_TRUE(coversWholeText(latin, QStringLiteral("AB\nCD")));
    EXPECT_FALSE(coversWholeText(latin, QStringLiteral("AB CD"))); // the space is printable
    // The emoji is two UTF-16 units in the QString, so they must be joined to U+1F600 before the
    // lookup.
    EXPECT_TRUE(coversWholeText(withEmoji, QStringLiteral("A😀B")));
    EXPECT_FALSE(coversWholeText(withEmoji, QStringLiteral("A\xD83D"))); // a lone surrogate is itself
}

TEST(FontCoverageTest, InstalledFontsAnswerByScript)
{
    const QByteArray dejaVu = installedFontBytes(kDejaVuSansPath);
    const QByteArray noto = installedFontBytes(kNotoSansCjkPath);
    // These checks depend on the installed DejaVu and Noto CJK files, both on their being present
    // and on the scripts they contain.
    EXPECT_TRUE(fontBytesCoverText(dejaVu, QStringLiteral("Confidential – Ünïcode")));
    EXPECT_FALSE(fontBytesCoverText(dejaVu, QStringLiteral("기밀")));
    EXPECT_TRUE(fontBytesCoverText(noto, QStringLiteral("기밀 문서 社外秘 机密 機密 ひらがな カタカナ")));
    EXPECT_FALSE(fontBytesCoverText(noto, QStringLiteral("😀")));
    EXPECT_GT(loadFontCoverage(noto).tables().size(), 1);
}

TEST(FontCoverageTest, CoverageKeepsItsOwnCopyOfTheBytes)
{
    QByteArray bytes = fontWithCmap({{3, 1, latinFormat4()}});
    const FontCoverage coverage = loadFontCoverage(bytes);
    // QByteArray shares its buffer between copies and detaches on writing. A coverage that kept
    // only a raw pointer into the bytes could see the zeros and lose 'A'.
    bytes.fill('\0');
    EXPECT_TRUE(fontCoversCodePoint(coverage, U'A'));
}

TEST(FontCoverageTest, ShortFormat4SegmentArraysFailTheLookupWithARangeError)
{
    QByteArray f4 = format4Subtable({{0x41, 0x5A, 1, {}}, {0x61, 0x7A, 1, {}}, {0xFFFF, 0xFFFF, 1, {}}});
    // Byte 7 is the low byte of the doubled segment count. With 200 there, the start codes are
    // sought 16 + 200 = 216 bytes into a subtable that really takes 16 + 3 * 8 = 40.
    f4[7] = char(200); // 100 segments announced, three present
    const FontCoverage coverage = loadFontCoverage(fontWithCmap({{3, 1, f4}}));
    // Loading accepts the table; the damage shows only when a lookup reads the missing arrays.
    ASSERT_FALSE(coverage.isEmpty());
    EXPECT_THROW(fontCoversCodePoint(coverage, U'~'), RangeError);
    EXPECT_THROW(coversWholeText(coverage, QStringLiteral("~")), RangeError);
}

TEST(FontCoverageTest, DamagedBytesNeverReadOutsideTheData)
{
    // Every prefix and many random mutations of real and made fonts: loading never fails, and a lookup
    // either answers or fails with a range error. AddressSanitizer watches the reads.
    const QByteArray made = fontCollection({
        {{QByteArray("cmap"), cmapTable({{3, 1, format4Subtable({{0x30, 0x39, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {0xFFFF, 0xFFFF, 1, {}}})}})}},
        {{QByteArray("cmap"), cmapTable({{3, 10, format12Subtable({{0x20, 0x7E, 1}, {0x20000, 0x20010, 5}})}})}},
    });
    const QByteArray dejaVuHead = installedFontBytes(kDejaVuSansPath).left(4096);
    const char32_t probes[] = {0x20, 0x35, U'A', 0xFFFF, 0x20005, 0x10FFFF};
    // Loading stands outside the try, so an exception from it fails the test, as does a lookup
    // error other than RangeError.
    auto exercise = [&](const QByteArray& bytes) {
        const FontCoverage coverage = loadFontCoverage(bytes);
        for (char32_t probe : probes) {
            try {
                fontCoversCodePoint(coverage, probe);
            } catch (const RangeError&) {
            }
        }
    };
    for (const QByteArray& sample : {made, dejaVuHead}) {
        // Headers and directories sit at the front, so the first 600 lengths are tried one by one
        // and longer ones in steps of 97.
        for (qsizetype length = 0; length <= sample.size(); length += (length < 600 ? 1 : 97))
            exercise(sample.left(length));
        // A fixed seed repeats the same mutations on each run, so a failure can be reproduced.
        std::mt19937 random(20261217);
        for (int round = 0; round < 3000; ++round) {
            QByteArray mutated = sample;
            const int edits = 1 + int(random() % 8);
            for (int e = 0; e < edits; ++e) {
                const auto at = qsizetype(random() % std::uint32_t(mutated.size()));
                // About a quarter of the edits write 0xFF, which drives counts and offsets towards
                // their largest values.
                mutated[at] = char(random() % 4 == 0 ? 0xFF : random());
            }
            exercise(mutated);
        }
    }
    EXPECT_TRUE(loadFontCoverage(QByteArray("not a font at all")).isEmpty());
    EXPECT_TRUE(loadFontCoverage(QByteArray()).isEmpty());
}

TEST(FontCoverageTest, RememberedRangesAnswerAsTheFileDoes)
{
    QByteArray damaged = format4Subtable({{0x41, 0x5A, 1, {}}, {0x61, 0x7A, 1, {}}, {0xFFFF, 0xFFFF, 1, {}}});
    damaged[7] = char(200);
    const FontCoverage samples[] = {
        loadFontCoverage(installedFontBytes(kDejaVuSansPath)),
        loadFontCoverage(fontWithCmap({{3, 1, damaged}})),
        loadFontCoverage(fontWithCmap({{3, 10, format12Subtable({{0x20, 0x7E, 0}, {0x1F600, 0x1F64F, 9}})}})),
    };
    const char32_t probes[] = {0x20, 0x21, U'A', U'a', U'~', 0xE9, 0xAC00, 0xFFFD, 0x1F600, 0x1F650, 0x10FFFF};
    for (const FontCoverage& coverage : samples) {
        // Building the ranges is outside the try below, so it must not throw even for the damaged
        // font; the error has to wait until a text is asked about.
        const CodePointCoverage remembered = CodePointCoverage::of(coverage);
        for (char32_t probe : probes) {
            const QString text = QString::fromUcs4(&probe, 1);
            bool direct = false;
            // Kept apart from the answer, because "not covered" and "could not be read" are
            // different outcomes and the remembered ranges must reproduce both.
            bool directFailed = false;
            try {
                direct = coversWholeText(coverage, text);
            } catch (const RangeError&) {
                directFailed = true;
            }
            if (directFailed)
                EXPECT_THROW(remembered.coversWholeText(text), RangeError) << unsigned(probe);
            else
                EXPECT_EQ(remembered.coversWholeText(text), direct) << unsigned(probe);
        }
    }
}
