/*
 * Exercises the path from text, style and fonts to a cached PNG stamp. A request is turned into a
 * key from the text, the style values and the two font hashes; the caches hold one result or
 * failure per key, and requests with the same key share it. The tests check the picture by
 * decoding it and adding up its alpha, and check reuse by comparing buffer addresses or exception
 * pointers. Tests that must see a real second render use separate caches or a different key.
 */
#include "engine/stamp/stamp_image_renderer.h"

#include "common/errors.h"
#include "engine/fonts/font_content_hash.h"
#include "engine/pdf_errors.h"
#include "installed_fonts.h"
#include "support/run_task.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

namespace {

// Runs the task to its end, so a failed render throws from here. Callers that need to hold the
// pending task call prepareStampImage themselves.
StampImage render(StampImageCaches& caches, const QString& text, const StampImageStyle& style, StampFontInputs fonts = {})
{
    return runTask(prepareStampImage(caches, text, style, std::move(fonts)));
}

// The conversion to ARGB32 matters to ink, which reads the rows as QRgb values with plain, not
// premultiplied, alpha.
QImage decoded(const StampImage& stamp)
{
    QImage image = QImage::fromData(stamp.pngBytes, "PNG");
    EXPECT_FALSE(image.isNull());
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Sum of alpha over the image, and the largest alpha.
std::pair<std::int64_t, int> ink(const QImage& image)
{
    // 64 bits, because about 8.4 million opaque pixels at 255 each already pass the range of a
    // signed 32-bit sum.
    std::int64_t total = 0;
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            total += qAlpha(line[x]);
            most = std::max(most, qAlpha(line[x]));
        }
    }
    return {total, most};
}

// Gives the fonts as raw bytes instead of PreparedFonts. Without a fallback the key holds "-" in
// its place.
StampFontInputs looseFonts(const QByteArray& primary, std::optional<QByteArray> fallback = std::nullopt)
{
    StampFontInputs fonts;
    fonts.primaryFontBytes = primary;
    fonts.fallbackFontBytes = std::move(fallback);
    return fonts;
}

// Returns the exception as a pointer, so that two failures can be compared by identity. Null means
// that the task succeeded.
std::exception_ptr failureOf(QCoro::Task<StampImage> task)
{
    try {
        runTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

TEST(StampImageRendererTest, KeyListsEveryValueThatChangesThePicture)
{
    StampImageStyle style;
    // The colour is the ARGB value in decimal: 4280232247 is 0xFF1F2937. The three flags are bold,
    // italic and underline, followed by the resolution and the hashes of the primary and fallback
    // fonts.
    EXPECT_EQ(stampImageKey(QStringLiteral("대외비"), style, QStringLiteral("-"), QStringLiteral("-")),
              QStringLiteral("대외비|40.0|0.3|-45.0|4280232247|center|false|false|false|216|-|-"));
    style.fontSize = 12.5;
    style.opacity = 0.05;
    style.rotationDegrees = 180;
    style.alignment = data::WatermarkTextAlignment::right;
    // Italic stays false between two true flags, so a swap with either neighbour would show in the
    // key.
    style.bold = style.underline = true;
    style.rasterizePages = true;
    style.rasterDpi = 150;
    // A bar in the text is not escaped. The eleven fields after the text are fixed in number, so
    // the key can still be split from its end.
    EXPECT_EQ(stampImageKey(QStringLiteral("a|b"), style, QStringLiteral("p"), QStringLiteral("f")),
              QStringLiteral("a|b|12.5|0.05|180.0|4280232247|right|true|false|true|150|p|f"));
    // The well-known SHA-256 digest of "abc", in lower-case hex.
    EXPECT_EQ(fontContentHash(QByteArray("abc")), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(fontContentHash(std::nullopt), QStringLiteral("-"));
}

TEST(StampImageRendererTest, SystemDefaultFontRendersEveryCjkScriptIdenticallyEachTime)
{
    // Two caches, so that the second picture is really drawn again and not taken from the first
    // render's entry.
    StampImageCaches first;
    StampImageCaches second;
    StampImageStyle style;
    const QString text = QStringLiteral("대외비 홍길동\n社外秘 ひらがな\n机密 機密 Confidential");
    const StampImage a = render(first, text, style);
    const StampImage b = render(second, text, style);
    EXPECT_EQ(a.pngBytes, b.pngBytes);
    EXPECT_DOUBLE_EQ(a.width, b.width);
    const QImage image = decoded(a);
    // Three pixels per point, with a partial pixel rounded up.
    EXPECT_EQ(image.width(), int(std::ceil(a.width * 3)));
    EXPECT_EQ(image.height(), int(std::ceil(a.height * 3)));
    // Transparent corners, text inked at the opacity (0.3 of 255).
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    const auto [total, most] = ink(image);
    EXPECT_GT(total, 0);
    // 0.3 * 255 = 76.5, hence 77 with one step of tolerance for rounding.
    EXPECT_NEAR(most, 77, 1);
}

TEST(StampImageRendererTest, FallbackFontDrawsWhatThePrimaryLacks)
{
    const QByteArray dejaVu = installedFontBytes(kDejaVuSerifPath);
    const QByteArray noto = installedFontBytes(kNotoSansCjkPath);
    StampImageCaches caches;
    StampImageStyle style;
    style.rotationDegrees = 0;
    const StampImage mixed = render(caches, QStringLiteral("Serif 세리프"), style, looseFonts(dejaVu, noto));
    EXPECT_GT(ink(decoded(mixed)).first, 0);

    try {
        // The same caches are fine here: without the fallback the key ends in "-", so the earlier
        // picture cannot be returned.
        render(caches, QStringLiteral("Serif 세리프"), style, looseFonts(dejaVu));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("선택한 글꼴과 대체 글꼴이 워터마크의 일부 문자를 지원하지 않습니다."));
    }
    // Bytes that are not a font cover nothing.
    EXPECT_THROW(render(caches, QStringLiteral("A"), style, looseFonts(QByteArray("not a font"))), StateError);
}

TEST(StampImageRendererTest, SyntheticBoldAndItalicChangeThePicture)
{
    const QByteArray dejaVu = installedFontBytes(kDejaVuSansPath);
    StampImageCaches caches;
    StampImageStyle style;
    style.rotationDegrees = 0;
    const auto regular = ink(decoded(render(caches, QStringLiteral("Heavy"), style, looseFonts(dejaVu)))).first;
    style.bold = true;
    const auto bold = ink(decoded(render(caches, QStringLiteral("Heavy"), style, looseFonts(dejaVu)))).first;
    // Compared as a ratio of total alpha, since bold adds ink without changing the opacity.
    EXPECT_GT(bold, regular * 1.15);
    style.bold = false;
    style.italic = true;
    const StampImage italic = render(caches, QStringLiteral("Heavy"), style, looseFonts(dejaVu));
    EXPECT_NEAR(double(ink(decoded(italic)).first), double(regular), regular * 0.05); // slanted, not thicker
}

TEST(StampImageRendererTest, CacheReusesAKeyAndEvictsTheOldestInsertedOfTwentyOne)
{
    StampImageCaches caches;
    StampImageStyle style;
    const StampImage first = render(caches, QStringLiteral("text 0"), style);
    const StampImage again = render(caches, QStringLiteral("text 0"), style);
    EXPECT_EQ(caches.images.size(), 1);
    // QByteArray shares its buffer between copies, so equal addresses mean that one result was
    // handed out twice.
    EXPECT_EQ(first.pngBytes.constData(), again.pngBytes.constData()); // the same stored result

    // Nineteen more keys bring the cache to its limit of 20.
    for (int i = 1; i < 20; ++i)
        render(caches, QStringLiteral("text %1").arg(i), style);
    EXPECT_EQ(caches.images.size(), 20);
    render(caches, QStringLiteral("text 0"), style); // a hit does not move the entry
    // The 21st key pushes out "text 0", the oldest inserted, although it was requested a moment
    // ago. Eviction by last use would have dropped "text 1" instead.
    render(caches, QStringLiteral("text 20"), style);
    EXPECT_EQ(caches.images.size(), 20);
    // No fonts were passed, so both hash fields are "-". The style must still equal the one
    // rendered with.
    const QString firstKey = stampImageKey(QStringLiteral("text 0"), style, QStringLiteral("-"), QStringLiteral("-"));
    const QString secondKey = stampImageKey(QStringLiteral("text 1"), style, QStringLiteral("-"), QStringLiteral("-"));
    EXPECT_FALSE(caches.images.contains(firstKey));
    EXPECT_TRUE(caches.images.contains(secondKey));
}

TEST(StampImageRendererTest, AFailedRenderStaysCachedUnderItsKey)
{
    const QByteArray dejaVu = installedFontBytes(kDejaVuSansPath);
    StampImageCaches caches;
    StampImageStyle style;
    style.fontSize = 100;
    style.rotationDegrees = 0;
    const QString uncovered = QStringLiteral("대외비"); // DejaVu Sans has no Hangul, and no fallback is given
    const auto failure = failureOf(prepareStampImage(caches, uncovered, style, looseFonts(dejaVu)));
    // Must stop the test here, because rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), StateError);
    EXPECT_EQ(caches.images.size(), 1);
    const auto again = failureOf(prepareStampImage(caches, uncovered, style, looseFonts(dejaVu)));
    EXPECT_EQ(again, failure); // the very same stored failure, not a second render
    // The second request reached the stored failure without registering the font again.
    EXPECT_EQ(caches.fonts.registeredCount(), 1);
}

TEST(StampImageRendererTest, PreparedFontsAndLooseBytesShareKeysButNotBoth)
{
    const QByteArray dejaVu = installedFontBytes(kDejaVuSansPath);
    StampImageCaches caches;
    StampImageStyle style;
    StampFontInputs prepared;
    prepared.preparedFonts = PreparedFonts(dejaVu, std::nullopt);
    render(caches, QStringLiteral("same"), style, prepared);
    // The key holds the hash of the bytes and not the way they were passed, so this finds the
    // entry of the prepared render.
    render(caches, QStringLiteral("same"), style, looseFonts(dejaVu));
    EXPECT_EQ(caches.images.size(), 1);

    // Coverage belongs to the loose inputs too, so setting it beside preparedFonts is already a
    // conflict. The key is cached by now, which shows that the inputs are checked before a stored
    // picture is returned.
    prepared.primaryCoverage = loadFontCoverage(dejaVu);
    try {
        render(caches, QStringLiteral("same"), style, prepared);
        ADD_FAILURE() << "no failure";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Pass preparedFonts or font bytes, not both."));
    }
}

TEST(StampImageRendererTest, PreparedFontsKeepTheirOwnCopies)
{
    QByteArray bytes = installedFontBytes(kDejaVuSansPath);
    const PreparedFonts fonts(bytes, std::nullopt);
    // Taken before the byte is flipped, as the reference for what the prepared fonts must still
    // hold.
    const QString hash = fontContentHash(bytes);
    bytes[100] = char(bytes[100] ^ 0x5A);
    EXPECT_EQ(fonts.primaryHash(), hash);
    EXPECT_EQ(fonts.fallbackHash(), QStringLiteral("-"));
    EXPECT_FALSE(fonts.fallbackCoverage().has_value());
    // An assertion, since the next line dereferences the optional.
    ASSERT_TRUE(fonts.primaryCoverage().has_value());
    EXPECT_TRUE(fontCoversCodePoint(*fonts.primaryCoverage(), U'A'));
}

TEST(StampImageRendererTest, FontHashesAreRememberedPerSharedBuffer)
{
    FontContentHashMemo memo;
    const QByteArray bytes = installedFontBytes(kDejaVuSansPath);
    const QString expected = fontContentHash(bytes);
    EXPECT_EQ(runTask(memo.hashOf(bytes)), expected);
    // The copy shares the buffer of the original, so the memo finds it and stays at one entry.
    const QByteArray sharedCopy = bytes;
    EXPECT_EQ(runTask(memo.hashOf(sharedCopy)), expected);
    EXPECT_EQ(memo.size(), 1);

    // An equal but separate buffer is hashed again; a raw-data view is never remembered.
    const QByteArray separate(bytes.constData(), bytes.size());
    EXPECT_EQ(runTask(memo.hashOf(separate)), expected);
    EXPECT_EQ(memo.size(), 2);
    // The view does not own its 64 bytes; they belong to the buffer of bytes, which must outlive
    // it.
    QByteArray raw = QByteArray::fromRawData(bytes.constData(), 64);
    EXPECT_EQ(runTask(memo.hashOf(raw)), fontContentHash(bytes.left(64)));
    EXPECT_EQ(memo.size(), 2);
    EXPECT_EQ(runTask(memo.hashOf(std::nullopt)), QStringLiteral("-"));
}

TEST(StampImageRendererTest, StyleComesFromTheStampSettings)
{
    data::WatermarkSettings recipe = data::defaultWatermarkSettings();
    recipe.colorRgb = 0xB91C1C;
    recipe.textAlignment = data::WatermarkTextAlignment::right;
    recipe.italic = true;
    recipe.rasterizePages = true;
    recipe.rasterDpi = 150;
    recipe.offsetX = 120; // moves the image on the page, not the picture
    const StampImageStyle style = stampImageStyleOf(exportStampSettings(recipe, QStringLiteral("pw")));
    EXPECT_EQ(style.color, QColor(0xB9, 0x1C, 0x1C));
    EXPECT_EQ(style.alignment, data::WatermarkTextAlignment::right);
    EXPECT_TRUE(style.italic);
    // 4290321436 is 0xFFB91C1C, the recipe colour with full alpha. The middle flag is the italic
    // set above.
    EXPECT_EQ(stampImageKey(QStringLiteral("t"), style, QStringLiteral("-"), QStringLiteral("-")),
              QStringLiteral("t|40.0|0.3|-45.0|4290321436|right|false|true|false|150|-|-"));
    recipe.offsetX = -50;
    recipe.anchor = data::WatermarkAnchor::topLeft;
    // Offset and anchor differ now, and the settings come by way of the preview instead of the
    // export. The equal key means that both can use one picture.
    const StampImageStyle moved = stampImageStyleOf(previewStampSettings(recipe));
    EXPECT_EQ(stampImageKey(QStringLiteral("t"), moved, QStringLiteral("-"), QStringLiteral("-")),
              stampImageKey(QStringLiteral("t"), style, QStringLiteral("-"), QStringLiteral("-")));
}

TEST(StampImageRendererTest, RequestsForOneKeyShareOnePendingRender)
{
    const QByteArray dejaVu = installedFontBytes(kDejaVuSansPath);
    StampImageCaches caches;
    StampImageStyle style;
    StampFontInputs fonts;
    fonts.preparedFonts = PreparedFonts(dejaVu, std::nullopt);
    // Both requests are made before either is waited for, and fonts is copied into each. The entry
    // must exist as soon as the first call returns, or the second would start its own render.
    auto first = prepareStampImage(caches, QStringLiteral("shared"), style, fonts);
    auto second = prepareStampImage(caches, QStringLiteral("shared"), style, fonts);
    EXPECT_EQ(caches.images.size(), 1);
    const StampImage a = runTask(std::move(first));
    const StampImage b = runTask(std::move(second));
    EXPECT_EQ(a.pngBytes.constData(), b.pngBytes.constData());
    // One registered font confirms that the two requests did not each load it.
    EXPECT_EQ(caches.fonts.registeredCount(), 1);
}
