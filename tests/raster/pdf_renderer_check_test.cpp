// The start-up check of the page renderer: the built-in page passes here, where Qt PDF is installed, and
// a document the renderer cannot read gives the reason the log line carries.

#include "engine/render/pdf_renderer_check.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace dorvalink;

namespace {

TEST(PdfRendererCheck, TheBuiltInPagePassesAndAnUnreadableOneSaysWhy)
{
    EXPECT_EQ(test::runTask(engine::checkPdfRenderer()), std::nullopt);

    QByteArray cut = engine::pdfRendererCheckDocument();
    cut.truncate(40);
    const std::optional<QString> failure = test::runTask(engine::checkPdfRenderer(cut));
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(engine::pdfRendererFailureLine(*failure),
              QStringLiteral("PDFium initialization failed: Cannot load bundled PDFium: ") + *failure);
}

} // namespace
