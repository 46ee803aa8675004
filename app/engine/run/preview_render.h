#pragma once

// Rendering of preview pictures: the first page of a stamped PDF fitted into 1200 × 1600 pixels, as PNG.

#include "engine/render/render_document.h"
#include "engine/run/cancellation.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSize>

#include <memory>

namespace dorvalink::engine {

struct PreviewImage {
    QByteArray pngBytes;
    int width = 0;
    int height = 0;
};

// The pixel size a page of widthPt × heightPt points is previewed at: scaled (up or down) to fit
// 1200 × 1600, at least one pixel a side.
QSize previewPixelSize(double widthPt, double heightPt);

// The first page of `pdf` as PNG. Failures after the document opened carry the label "PDF 미리보기";
// cancellation stays JobCancelledException.
QCoro::Task<PreviewImage> renderPreviewPage(QByteArray pdf, CancellationCheck isCancelled);

// One page of an open document rendered at `pixels` and encoded as PNG.
QCoro::Task<PreviewImage> renderPdfPageToPng(std::shared_ptr<RenderDocument> document, int page, QSize pixels,
                                             CancellationCheck isCancelled);

} // namespace dorvalink::engine
