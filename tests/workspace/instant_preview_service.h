#pragma once

// The workspace tests' preview service: every first-page preview is answered at once with a small blank
// picture and counted, so no test waits on the engine for the grid; the page viewer's pages and page counts
// go to the engine.

#include "engine/run/pdf_stamp_engine.h"
#include "workspace/preview/forwarding_preview_service.h"

#include <QBuffer>
#include <QImage>

namespace dorvalink::test {

// A small page picture as PNG, in one colour.
inline QByteArray pagePng(QColor colour = Qt::white, QSize size = {70, 99})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

class InstantPreviewService : public workspace::ForwardingPreviewService {
public:
    InstantPreviewService() : ForwardingPreviewService(workspace::makeEnginePreviewService(engine::PdfStampEngine{})) {}

    QCoro::Task<engine::PreviewResult> stampFirstPage(engine::PreviewStampRequest, QString path,
                                                      engine::CancellationCheck, engine::EngineCancelGroupPtr) override
    {
        stampedPaths.append(path);
        engine::PreviewResult result;
        result.pngBytes = pagePng();
        result.aspectRatio = 70.0 / 99.0;
        co_return result;
    }

    // The paths previews were asked for, in order.
    QStringList stampedPaths;
};

} // namespace dorvalink::test
