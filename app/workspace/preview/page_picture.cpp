#include "workspace/preview/page_picture.h"

#include <QBuffer>
#include <QImageReader>

#include <atomic>

namespace dorvalink::workspace {
namespace {

std::atomic<int> livePictures{0};

} // namespace

PagePicture::PagePicture(QImage image, double aspectRatio, qsizetype pngLength)
    : m_image(std::move(image)), m_aspectRatio(aspectRatio), m_pngLength(pngLength)
{
    livePictures.fetch_add(1);
}

PagePicture::~PagePicture()
{
    livePictures.fetch_sub(1);
}

int PagePicture::liveCount()
{
    return livePictures.load();
}

PageDecodeOutcome decodePagePicture(const QByteArray& png, std::optional<double> aspectRatio)
{
    QByteArray bytes = png;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image = reader.read();
    if (image.isNull())
        return {nullptr, QStringLiteral("Preview image decode failed: ") + reader.errorString()};
    const double ratio = aspectRatio && *aspectRatio > 0 ? *aspectRatio
                                                         : double(image.width()) / double(image.height());
    return {std::make_shared<const PagePicture>(std::move(image), ratio, png.size()), {}};
}

} // namespace dorvalink::workspace
