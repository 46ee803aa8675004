#include "engine/pdf/watermark_stamp_patch.h"
#include "engine/stamp_placement.h"
#include "pdf/pdf_fixtures.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

namespace {

constexpr double kScale = 2; // pixels per point

bool isStampRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

int redPixelCount(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += isStampRed(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

// The pixel at a point given from the rendered page's top-left corner, in points.
QRgb pixelAt(const QImage& image, double leftPoints, double topPoints)
{
    return image.pixel(int(leftPoints * kScale), int(topPoints * kScale));
}

std::vector<StampPlacement> placementsFor(const EngineSaveOptions& options, WatermarkAnchor anchor)
{
    StampSettings settings;
    settings.anchor = anchor;
    std::vector<StampPlacement> placements;
    for (const FixturePage& page : options.pages)
        placements.push_back(computeStampPlacement(page.rotate, settings, PdfBox{0, 0, 200, 100}, 40, 20));
    return placements;
}

} // namespace

TEST(StampRenderingTest, OnePageDrawsTheStampOnceAtItsPlacement)
{
    const EngineSaveOptions options;
    const QByteArray output = flattenWatermarkStamp(engineSaveWithStamp(options), 1,
                                                    placementsFor(options, WatermarkAnchor::bottomRight));
    const QImage page = renderPdfPage(output, 0, kScale);
    ASSERT_EQ(page.size(), QSize(400, 200));

    // bottomRight on 200 × 100: x 150 to 190, y 5 to 25 (from the top: 75 to 95).
    EXPECT_TRUE(isStampRed(pixelAt(page, 170, 85)));
    EXPECT_EQ(pixelAt(page, 90, 50), qRgb(0, 0, 0)) << "the page's own content survives";
    EXPECT_EQ(pixelAt(page, 20, 90), qRgb(255, 255, 255)) << "the stamp annotation is gone";
    EXPECT_NEAR(redPixelCount(page), 80 * 40, 300) << "the stamp is drawn exactly once";
}

TEST(StampRenderingTest, RotatedPagesGetTheStampInTheCellTheUserSees)
{
    EngineSaveOptions options;
    FixturePage rotated;
    rotated.rotate = 90;
    options.pages = {rotated, FixturePage{}};
    const QByteArray output = flattenWatermarkStamp(engineSaveWithStamp(options), 2,
                                                    placementsFor(options, WatermarkAnchor::topLeft));
    EXPECT_TRUE(qpdfCheckProblems(output).isEmpty());

    // Shown turned by 90 degrees, the page is 100 wide and 200 high; topLeft lies 5 from the left and
    // 10 from the top, and the stamp turns with the page: 40 wide and 20 high, as on the upright page.
    const QImage turned = renderPdfPage(output, 0, kScale);
    ASSERT_EQ(turned.size(), QSize(200, 400));
    EXPECT_TRUE(isStampRed(pixelAt(turned, 40, 20)));
    EXPECT_FALSE(isStampRed(pixelAt(turned, 15, 40))) << "not standing on its end";
    EXPECT_FALSE(isStampRed(pixelAt(turned, 85, 190)));
    EXPECT_NEAR(redPixelCount(turned), 80 * 40, 300);

    const QImage upright = renderPdfPage(output, 1, kScale);
    ASSERT_EQ(upright.size(), QSize(400, 200));
    EXPECT_TRUE(isStampRed(pixelAt(upright, 30, 15)));
    EXPECT_NEAR(redPixelCount(upright), 80 * 40, 300);
}
