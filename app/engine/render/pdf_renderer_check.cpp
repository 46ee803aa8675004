/*
 * Tests the page renderer end to end: a small PDF is built in memory, opened and rendered through
 * RenderDocument, and two pixels of the result are compared with what was drawn. checkPdfRenderer
 * turns exceptions and wrong results alike into a reason, which runPdfRendererCheckOnce logs as a
 * warning.
 */
#include "engine/render/pdf_renderer_check.h"

#include "engine/render/render_document.h"

#include <QImage>
#include <QtGlobal>

#include <exception>

namespace dorvalink::engine {

namespace {

// At 8 pixels for 12 points, the black half of 6 points ends exactly between pixels 3 and 4.
constexpr int kCheckPixels = 8;

// A black pixel on the left, a white one on the right.
bool looksAsDrawn(const QImage& image)
{
    const int middle = image.height() / 2;
    // Samples columns 1 and 6 of 8, away from the edge between the halves, and the wide thresholds
    // tolerate small differences in shade.
    return qGray(image.pixel(1, middle)) < 64 && qGray(image.pixel(image.width() - 2, middle)) > 192;
}

} // namespace

QByteArray pdfRendererCheckDocument()
{
    // Position gives the object number, first entry 1, so reordering breaks the references.
    // /Length 13 is the exact length of "0 0 6 12 re f" and must change with it.
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 12 12] /Contents 4 0 R /Resources << >> >>",
        "<< /Length 13 >>\nstream\n0 0 6 12 re f\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < qsizetype(std::size(objects)); ++i) {
        // Taken before the object is appended, so it points at the object number.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QCoro::Task<std::optional<QString>> checkPdfRenderer(QByteArray document)
{
    try {
        auto opening = RenderDocument::open(std::move(document));
        const std::shared_ptr<RenderDocument> opened = co_await std::move(opening);
        if (opened->pageCount() != 1)
            co_return QStringLiteral("the check page did not open");
        auto rendering = opened->renderPage(0, QSize(kCheckPixels, kCheckPixels));
        const QImage image = co_await std::move(rendering);
        // Has to come before looksAsDrawn, which reads pixels a null image does not have.
        if (image.isNull())
            co_return QStringLiteral("the check page did not render");
        if (!looksAsDrawn(image))
            co_return QStringLiteral("the check page rendered wrongly");
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    } catch (...) {
        co_return QStringLiteral("unknown failure");
    }
    co_return std::nullopt;
}

QString pdfRendererFailureLine(const QString& reason)
{
    return QStringLiteral("PDFium initialization failed: Cannot load bundled PDFium: ") + reason;
}

QCoro::Task<void> runPdfRendererCheckOnce()
{
    static bool checked = false;
    if (checked)
        co_return;
    // Set before the first suspension, so a call arriving while the check is still running returns
    // at once instead of starting another.
    checked = true;
    auto checking = checkPdfRenderer();
    const std::optional<QString> failure = co_await std::move(checking);
    if (failure)
        qWarning("%s", qPrintable(pdfRendererFailureLine(*failure)));
}

} // namespace dorvalink::engine
