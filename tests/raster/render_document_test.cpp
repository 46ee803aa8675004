/*
 * Opens PDFs from memory, with or without a password, and renders pages to images. Failures to
 * open are compared by their reason, which openFailure takes from the exception. Rendered pages
 * must have the exact size asked for and be fully opaque. The compositing step that removes
 * transparency is also tested directly, on images filled with one colour.
 */
#include "engine/render/render_document.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace dorvalink::engine;
using dorvalink::test::readWholeFile;
using dorvalink::test::runTask;

namespace {

RenderOpenFailure openFailure(const QByteArray& bytes, const QString& password = {})
{
    try {
        runTask(RenderDocument::open(bytes, password));
    } catch (const RenderOpenError& error) {
        return error.failure();
    }
    // Reached only when opening succeeded. The failure is recorded here, and the value returned
    // afterwards matches none of the reasons expected below.
    ADD_FAILURE() << "the document opened";
    return RenderOpenFailure::unknown;
}

// The directory macro must be a string literal, since it is joined to the slash at compile time.
QByteArray corpusFile(const char* name) { return readWholeFile(QStringLiteral(DORVALINK_CORPUS_DIR "/") + QLatin1String(name)); }

} // namespace

TEST(RenderDocumentTest, UnreadableInputIsAnOpenError)
{
    EXPECT_EQ(openFailure(QByteArray("not a pdf")), RenderOpenFailure::invalidFile);
    EXPECT_EQ(openFailure(QByteArray()), RenderOpenFailure::invalidFile);
    EXPECT_EQ(openFailure(corpusFile("broken-header-only.pdf")), RenderOpenFailure::invalidFile);
}

TEST(RenderDocumentTest, PasswordIsOfferedOnce)
{
    const QByteArray encrypted = corpusFile("enc-aes128-user-1234.pdf");
    // A missing password and a wrong one give the same reason, so the reason alone does not tell a
    // caller which it was.
    EXPECT_EQ(openFailure(encrypted), RenderOpenFailure::passwordRejected);
    EXPECT_EQ(openFailure(encrypted, QStringLiteral("wrong")), RenderOpenFailure::passwordRejected);
    auto document = runTask(RenderDocument::open(encrypted, QStringLiteral("1234")));
    EXPECT_GE(document->pageCount(), 1);
}

TEST(RenderDocumentTest, PagesRenderOpaqueAtTheRequestedSize)
{
    auto document = runTask(RenderDocument::open(corpusFile("text-1p-libreoffice-writer.pdf")));
    ASSERT_EQ(document->pageCount(), 1);
    const QImage page = runTask(document->renderPage(0, QSize(120, 170)));
    ASSERT_EQ(page.size(), QSize(120, 170));
    // Every seventh pixel is enough of a sample: 18 columns by 25 rows, 450 checks in place of
    // 20400.
    for (int y = 0; y < page.height(); y += 7)
        for (int x = 0; x < page.width(); x += 7)
            ASSERT_EQ(qAlpha(page.pixel(x, y)), 255);
    EXPECT_EQ(page.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(RenderDocumentTest, TransparencyIsCompositedOntoWhite)
{
    struct Case { QImage::Format format; QRgb in; QRgb expected; };
    // White shows through by what alpha leaves over: black at 128 gives 255 - 128 = 127. In the
    // premultiplied case red is already scaled, so 128 + 127 gives 255; scaling it again would
    // come out too dark.
    const Case cases[] = {
        {QImage::Format_ARGB32, qRgba(10, 20, 30, 0), qRgb(255, 255, 255)},
        {QImage::Format_ARGB32, qRgba(10, 20, 30, 255), qRgb(10, 20, 30)},
        {QImage::Format_ARGB32, qRgba(0, 0, 0, 128), qRgb(127, 127, 127)},
        {QImage::Format_ARGB32, qRgba(255, 0, 0, 128), qRgb(255, 127, 127)},
        {QImage::Format_ARGB32_Premultiplied, qRgba(128, 0, 0, 128), qRgb(255, 127, 127)},
    };
    for (const auto& c : cases) {
        QImage image(3, 130, c.format);  // more rows than one band
        // Given a number, fill stores it as the raw pixel without converting it, so the
        // premultiplied case must already hold multiplied channels.
        image.fill(c.in);
        const QImage result = compositeOntoWhite(image);
        EXPECT_EQ(result.format(), QImage::Format_ARGB32);
        // The last pixel and the first are both compared, so rows left out at either end would
        // show.
        EXPECT_EQ(result.pixel(2, 129), c.expected) << std::hex << c.in;
        EXPECT_EQ(result.pixel(0, 0), c.expected) << std::hex << c.in;
    }
}
