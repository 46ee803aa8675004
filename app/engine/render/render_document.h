#pragma once

#include "engine/render/render_read_stats.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPdfDocument;

namespace dorvalink::engine {

// Why a document could not be opened for rendering. A missing and a wrong password look alike here.
enum class RenderOpenFailure { passwordRejected, invalidFile, unsupportedSecurity, unknown };

class RenderOpenError : public std::exception {
public:
    explicit RenderOpenError(RenderOpenFailure failure) : m_failure(failure) {}
    RenderOpenFailure failure() const { return m_failure; }
    const char* what() const noexcept override;

private:
    RenderOpenFailure m_failure;
};

// A PDF opened by the page-rendering component (Qt PDF over PDFium). Every call runs on the component's one
// render thread, so renders never overlap and the UI thread never waits on PDFium. A render cannot be
// interrupted: callers cancel between pages. After opening and after each render the document's read
// counters go to the read-stats hook.
class RenderDocument {
public:
    // Opens the bytes, offering `password` once (empty for none). Throws RenderOpenError.
    static QCoro::Task<std::shared_ptr<RenderDocument>> open(QByteArray bytes, QString password = {});

    ~RenderDocument();
    RenderDocument(const RenderDocument&) = delete;
    RenderDocument& operator=(const RenderDocument&) = delete;

    int pageCount() const { return int(m_pagePointSizes.size()); }
    // The page's size in points as the renderer displays it.
    QSizeF pagePointSize(int page) const { return m_pagePointSizes.at(size_t(page)); }

    // Renders the whole page scaled to `pixels`, annotations drawn, composited onto opaque white.
    // The image is QImage::Format_ARGB32: blue, green, red, alpha bytes per pixel, every alpha 255.
    // A null image means the renderer failed.
    QCoro::Task<QImage> renderPage(int page, QSize pixels) const;

private:
    struct Loaded;
    RenderDocument(QPdfDocument* document, QByteArray bytes, std::vector<QSizeF> sizes,
                   std::shared_ptr<RenderReadCounters> readCounters);

    QPdfDocument* m_document;  // lives on the render thread; deleted there
    QByteArray m_bytes;        // the data the document reads from
    std::vector<QSizeF> m_pagePointSizes;
    std::shared_ptr<RenderReadCounters> m_readCounters;
};

// Fills transparent areas with white, as a page on paper shows them; returns Format_ARGB32. Works in the
// image's own memory when the caller hands over the only reference.
QImage compositeOntoWhite(QImage image);

} // namespace dorvalink::engine
