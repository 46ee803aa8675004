#include "workspace/preview/page_picture.h"

#include "workspace/preview/preview_picture.h"

#include <atomic>

namespace dorvalink::workspace {
namespace {

std::atomic<int> livePictures{0};

// The largest picture a page render gives.
constexpr QSize kViewerPictureBound{1200, 1600};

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
    // The viewer keeps the render's full size (at most 1200 × 1600): it is zoomed up to four times.
    DecodedPng decoded = decodeOpaquePng(png, kViewerPictureBound);
    if (!decoded.picture)
        return {nullptr, QStringLiteral("Preview image decode failed: ") + decoded.failure};
    const QImage& image = *decoded.picture;
    const double ratio = aspectRatio && *aspectRatio > 0 ? *aspectRatio : double(image.width()) / double(image.height());
    return {std::make_shared<const PagePicture>(std::move(*decoded.picture), ratio, png.size()), {}};
}

} // namespace dorvalink::workspace
