// The preview grid's pure rules: its geometry, the cells in view, the status line's colours and the key
// every preview is cached under.

#include "data/watermark_settings.h"
#include "support/temp_dir.h"
#include "workspace/preview/export_status_line.h"
#include "workspace/preview/preview_cache_key.h"
#include "workspace/preview/preview_grid_layout.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace dorvalink;
using namespace dorvalink::workspace;

TEST(PreviewGridGeometry, ColumnsRowsAndCellsFollowTheWidth)
{
    struct Case {
        double width;
        int columns;
        double cellWidth;
        double cellHeight;
        double rowHeight;
    };
    const Case cases[] = {
        {359, 1, 327, 305 * 1.42 + 34, 305 * 1.42 + 54},
        {360, 2, 153, 153 * 1.42 + 34, 153 * 1.42 + 54},
        {654, 2, 300, 460, 480},
        {54, 1, 22, 34, 54},
    };
    for (const Case& c : cases) {
        const auto layout = previewGridLayoutFor(c.width);
        ASSERT_TRUE(layout) << c.width;
        EXPECT_EQ(layout->columns, c.columns) << c.width;
        EXPECT_DOUBLE_EQ(layout->cellWidth, c.cellWidth) << c.width;
        EXPECT_DOUBLE_EQ(layout->cellHeight, c.cellHeight) << c.width;
        EXPECT_DOUBLE_EQ(layout->rowHeight, c.rowHeight) << c.width;
    }
    // Too narrow for a cell (also before the first layout, and a NaN width): no layout, so no row ≤ 0.
    for (const double width : {53.9, 0.0, -10.0, std::nan("")})
        EXPECT_FALSE(previewGridLayoutFor(width)) << width;
}

TEST(PreviewGridGeometry, VisibleRangeCoversTheRowsInView)
{
    struct Case {
        const char* name;
        std::optional<PreviewScrollPosition> position;
        double rowHeight;
        int columns;
        int count;
        PreviewIndexRange range;
    };
    const Case cases[] = {
        // Without a scroll position the first 650 px count: rows of 480 px show two rows.
        {"unattached", std::nullopt, 480, 2, 12, {0, 4}},
        {"unattached, short rows", std::nullopt, 224, 1, 12, {0, 3}},
        {"top", PreviewScrollPosition{0, 480}, 480, 2, 12, {0, 2}},
        // The first row leaves only once it is scrolled past its bottom gap.
        {"first row's gap still in view", PreviewScrollPosition{475, 480}, 480, 2, 12, {0, 4}},
        {"second row on top", PreviewScrollPosition{477, 480}, 480, 2, 12, {2, 4}},
        {"end clamps to the count", PreviewScrollPosition{1500, 2000}, 480, 2, 7, {6, 7}},
        {"scrolled beyond the list", PreviewScrollPosition{1e9, 480}, 480, 2, 5, {4, 5}},
        {"empty list", PreviewScrollPosition{0, 480}, 480, 2, 0, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visiblePreviewRange(c.position, c.rowHeight, c.columns, c.count), c.range) << c.name;
}

TEST(ExportStatusLineRuns, NumbersArePickedOutAndTheLimitKeepsTheLineColour)
{
    using T = StatusTone;
    const QString plan = QStringLiteral("PDF 12개 × 문구 3개 = 결과 36개 / 500");
    EXPECT_EQ(statusLineRuns(plan, false),
              (QList<StatusRun>{{"PDF ", T::muted}, {"12", T::accent}, {"개 × 문구 ", T::muted}, {"3", T::accent},
                                {"개 = 결과 ", T::muted}, {"36", T::accent}, {"개 / ", T::muted}, {"500", T::muted}}));

    // A problem (over 500 outputs, too little space) turns the whole line to the error colour.
    const QList<StatusRun> problem = statusLineRuns(QStringLiteral("21 PDFs × 24 texts = 504 outputs / 500"), true);
    ASSERT_EQ(problem.size(), 7);
    for (const StatusRun& run : problem)
        EXPECT_EQ(run.tone, T::error) << run.text.toStdString();

    // "500" is the limit only as a whole number; 5000 outputs or 1500 are counts like any other.
    EXPECT_EQ(statusLineRuns(QStringLiteral("5000 / 500"), false),
              (QList<StatusRun>{{"5000", T::accent}, {" / ", T::muted}, {"500", T::muted}}));
    EXPECT_TRUE(statusLineRuns(QString(), false).isEmpty());
}

namespace {

data::WatermarkSettings sampleRecipe()
{
    data::WatermarkSettings recipe;
    recipe.fontFamily = QStringLiteral("Noto Sans");
    recipe.fontPath = QStringLiteral("/fonts/Noto \"Sans\".ttf");
    recipe.fontSize = 40;
    recipe.opacity = 0.3;
    recipe.rotationDegrees = -45;
    recipe.colorRgb = 0x1F2937;
    recipe.anchor = data::WatermarkAnchor::bottomRight;
    recipe.textAlignment = data::WatermarkTextAlignment::left;
    recipe.offsetX = 12.5;
    recipe.offsetY = -3;
    recipe.rasterizePages = true;
    recipe.rasterDpi = 150;
    return recipe;
}

} // namespace

TEST(PreviewCacheKey, HoldsTheFileIdentityTextAndStampSettingsInOrder)
{
    const QString path = QStringLiteral("/docs/보고서 \"최종\".pdf");
    const SourceFileStamp stamp{123456, 1'700'000'000'123'456};
    const QString key = previewCacheKeyOf(path, stamp, QStringLiteral(" 대외비\n"), sampleRecipe());
    EXPECT_EQ(key, QStringLiteral("[\"/docs/보고서 \\\"최종\\\".pdf\",123456,1700000000123456,\" 대외비\\n\","
                                  "\"/fonts/Noto \\\"Sans\\\".ttf\",40.0,0.3,-45.0,2042167,\"bottomRight\",\"left\","
                                  "12.5,-3.0,false,false,false,true,150]"));
    EXPECT_TRUE(key.startsWith(previewKeyPathPrefix(path)));

    // What does not change the picture leaves the key alone; what does, changes it.
    data::WatermarkSettings unprotected = sampleRecipe();
    unprotected.fontFamily = QStringLiteral("Other name");
    unprotected.protectPdf = !unprotected.protectPdf;
    unprotected.requireOpenPassword = true;
    EXPECT_EQ(previewCacheKeyOf(path, stamp, QStringLiteral(" 대외비\n"), unprotected), key);
    data::WatermarkSettings systemFont = sampleRecipe();
    systemFont.fontPath.reset();
    EXPECT_TRUE(previewCacheKeyOf(path, stamp, QStringLiteral(" 대외비\n"), systemFont).contains(",null,40.0,"));
    EXPECT_NE(previewCacheKeyOf(path, stamp, QStringLiteral("대외비"), sampleRecipe()), key);
    EXPECT_NE(previewCacheKeyOf(path, SourceFileStamp{123456, 1'700'000'000'123'457}, QStringLiteral(" 대외비\n"),
                                sampleRecipe()),
              key);
}

TEST(PreviewCacheKey, FileStampIsToTheMicrosecondAndAMissingFileHasAKeyOfItsOwn)
{
    test::TempDir dir;
    const QString path = dir.writeFile(QStringLiteral("a.pdf"), QByteArray("%PDF-1.4\n"));
    struct timespec times[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const auto stamp = sourceFileStampOf(path);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, (SourceFileStamp{9, 1'700'000'000'123'456}));

    const QString gone = dir.filePath(QStringLiteral("gone.pdf"));
    EXPECT_FALSE(sourceFileStampOf(gone));
    const QString goneKey = previewCacheKeyOf(gone, std::nullopt, QStringLiteral("x"), sampleRecipe());
    EXPECT_TRUE(goneKey.startsWith(previewKeyPathPrefix(gone) + QStringLiteral("null,null,")));
}
