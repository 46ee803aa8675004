#include "engine/stamp/stamp_image_renderer.h"

#include "common/errors.h"
#include "engine/fonts/font_file_reader.h"
#include "engine/pdf_errors.h"
#include "support/run_task.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

TEST(StampImageRendererTest, SystemDefaultFontDrawsKoreanJapaneseAndChinese)
{
    StampImageCaches caches;
    StampImageStyle style;
    const StampImage stamp = runTask(prepareStampImage(caches, QStringLiteral("대외비 社外秘 机密"), style, {}));
    const QImage image = QImage::fromData(stamp.pngBytes, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(stamp.width, 0);
}
