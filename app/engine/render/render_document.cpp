#include "engine/render/render_document.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace dorvalink::engine {
namespace {

// PDFium is not thread-safe: one persistent thread does all of its work. Work still queued when the
// application object goes (closing documents, a render in progress) is finished first, so PDFium never
// runs while the process tears down its libraries.
QThreadPool& renderThread()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setExpiryTimeout(-1);
        qAddPostRoutine([] { renderThread().waitForDone(); });
        return created;
    }();
    return *pool;
}

RenderOpenFailure failureOf(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::IncorrectPassword: return RenderOpenFailure::passwordRejected;
    case QPdfDocument::Error::InvalidFileFormat:
    case QPdfDocument::Error::FileNotFound: return RenderOpenFailure::invalidFile;
    case QPdfDocument::Error::UnsupportedSecurityScheme: return RenderOpenFailure::unsupportedSecurity;
    default: return RenderOpenFailure::unknown;
    }
}

} // namespace

const char* RenderOpenError::what() const noexcept
{
    switch (m_failure) {
    case RenderOpenFailure::passwordRejected: return "PDF password rejected";
    case RenderOpenFailure::invalidFile: return "Invalid PDF file";
    case RenderOpenFailure::unsupportedSecurity: return "Unsupported PDF security scheme";
    case RenderOpenFailure::unknown: break;
    }
    return "PDF could not be opened";
}

struct RenderDocument::Loaded {
    QPdfDocument* document = nullptr;
    std::vector<QSizeF> sizes;
    std::optional<RenderOpenFailure> failure;
};

RenderDocument::RenderDocument(QPdfDocument* document, QByteArray bytes, std::vector<QSizeF> sizes,
                               std::shared_ptr<RenderReadCounters> readCounters)
    : m_document(document), m_bytes(std::move(bytes)), m_pagePointSizes(std::move(sizes)),
      m_readCounters(std::move(readCounters))
{
}

RenderDocument::~RenderDocument()
{
    // The document must go on the thread that made it, and before the bytes it reads from.
    // Nobody waits for the deletion; the single render thread runs it after any render still queued.
    static_cast<void>(QtConcurrent::run(&renderThread(), [document = m_document, bytes = m_bytes] { delete document; }));
}

QCoro::Task<std::shared_ptr<RenderDocument>> RenderDocument::open(QByteArray bytes, QString password)
{
    auto readCounters = std::make_shared<RenderReadCounters>();
    auto loading = QtConcurrent::run(&renderThread(), [bytes, password, readCounters]() -> Loaded {
        auto buffer = std::make_unique<CountingReadBuffer>(readCounters);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly | QIODevice::Unbuffered); // each read is one of PDFium's
        auto* document = new QPdfDocument;
        buffer->setParent(document);
        if (!password.isEmpty())
            document->setPassword(password);
        document->load(buffer.release());
        Loaded loaded;
        if (document->status() != QPdfDocument::Status::Ready) {
            loaded.failure = failureOf(document->error());
            delete document;
            return loaded;
        }
        loaded.document = document;
        for (int page = 0; page < document->pageCount(); ++page)
            loaded.sizes.push_back(document->pagePointSize(page));
        return loaded;
    });
    Loaded loaded = co_await loading;
    reportReadStats(*readCounters);
    if (loaded.failure)
        throw RenderOpenError(*loaded.failure);
    co_return std::shared_ptr<RenderDocument>(
        new RenderDocument(loaded.document, std::move(bytes), std::move(loaded.sizes), std::move(readCounters)));
}

QCoro::Task<QImage> RenderDocument::renderPage(int page, QSize pixels) const
{
    auto rendering = QtConcurrent::run(&renderThread(), [document = m_document, page, pixels] {
        QPdfDocumentRenderOptions options;
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        QImage image = document->render(page, pixels, options);
        return image.isNull() || image.size() != pixels ? QImage() : compositeOntoWhite(std::move(image));
    });
    QImage rendered = co_await rendering;
    reportReadStats(*m_readCounters);
    co_return rendered;
}

QImage compositeOntoWhite(QImage image)
{
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    if (!premultiplied && image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    // In place: a freshly rendered page is owned by the caller alone, so no copy of the bitmap is made.
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const int width = image.width();
    const int height = image.height();

    // Rows are independent: bands of them are composited on the worker threads. Fully opaque and fully
    // transparent pixels, nearly all of a page, take the short paths.
    const auto compositeRow = [&](int y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = row[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 255)
                continue;
            if (alpha == 0) {
                row[x] = 0xFFFFFFFFu;
            } else {
                const QRgb covered = premultiplied ? pixel : qPremultiply(pixel);
                const int uncovered = 255 - alpha;
                row[x] = qRgba(qRed(covered) + uncovered, qGreen(covered) + uncovered, qBlue(covered) + uncovered, 255);
            }
        }
    };
    constexpr int kRowsPerBand = 64;
    std::vector<int> bandStarts;
    for (int y = 0; y < height; y += kRowsPerBand)
        bandStarts.push_back(y);
    QtConcurrent::blockingMap(bandStarts, [&](int first) {
        const int last = std::min(first + kRowsPerBand, height);
        for (int y = first; y < last; ++y)
            compositeRow(y);
    });
    // Every pixel is opaque now, and opaque pixels read the same in both formats.
    if (premultiplied)
        image.reinterpretAsFormat(QImage::Format_ARGB32);
    return image;
}

} // namespace dorvalink::engine
