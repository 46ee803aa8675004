/*
 * Turns PNG bytes into opaque pictures of limited size: the PNG is read whole, shrunk if it
 * exceeds the bound and flattened onto white if it has an alpha channel. withDecodedPicture has
 * this done on a worker and then writes the picture, or an error text, into the result it was
 * given.
 */
#include "workspace/preview/preview_picture.h"

#include "common/worker_task.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <memory>

namespace dorvalink::workspace {

DecodedPng decodeOpaquePng(const QByteArray& png, QSize bound)
{
    QByteArray bytes = png;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image = reader.read();
    if (image.isNull())
        return {std::nullopt, reader.errorString()};
    // Shrinks but never enlarges, keeping the shape: 1600×1600 becomes 800×800 under a bound of
    // 800×1067.
    if (image.width() > bound.width() || image.height() > bound.height())
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!image.hasAlphaChannel())
        return {image.convertToFormat(QImage::Format_RGB32), {}};
    // Whatever is transparent shows the page's white.
    QImage page(image.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill has to come before the drawing.
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, image);
    painter.end();
    return {page, {}};
}

std::optional<QImage> decodePreviewPicture(const QByteArray& png)
{
    return decodeOpaquePng(png, kPreviewPictureBound).picture;
}

QCoro::Task<engine::PreviewResult> withDecodedPicture(engine::PreviewResult result)
{
    // A result that already has its picture is not decoded a second time.
    if (!result.pngBytes || result.picture)
        co_return result;
    const QByteArray png = *result.pngBytes;
    QCoro::Task<std::optional<QImage>> decoding = runOnWorker([png] { return decodePreviewPicture(png); });
    const std::optional<QImage> picture = co_await std::move(decoding);
    if (!picture) {
        result.pngBytes.reset();
        result.errorText = QStringLiteral("Preview image decode failed");
        co_return result;
    }
    result.picture = std::make_shared<const QImage>(*picture);
    co_return result;
}

} // namespace dorvalink::workspace
