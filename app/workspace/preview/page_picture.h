#pragma once

// A page picture of the viewer, decoded from the renderer's PNG. The pictures alive are counted, so that a
// test sees every one released when the viewer goes.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::workspace {

// The shape of a page whose render gave no ratio: A4 portrait.
inline constexpr double kDefaultPageAspectRatio = 0.707;

class PagePicture {
public:
    PagePicture(QImage image, double aspectRatio, qsizetype pngLength);
    ~PagePicture();
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;

    const QImage& image() const { return m_image; }
    // Width ÷ height of the page (not of the picture's pixels, which may be rounded).
    double aspectRatio() const { return m_aspectRatio; }
    // The length of the PNG it was decoded from: what the viewer's cache limit counts.
    qsizetype pngLength() const { return m_pngLength; }

    // How many pictures exist right now, in the whole process.
    static int liveCount();

private:
    QImage m_image;
    double m_aspectRatio;
    qsizetype m_pngLength;
};

using PagePicturePtr = std::shared_ptr<const PagePicture>;

// A decoded picture, or the description of why the PNG could not be decoded.
struct PageDecodeOutcome {
    PagePicturePtr picture;
    QString failure;
};

// Decodes the PNG (blocking: run it on a worker). The page's ratio is the given one, else the picture's.
PageDecodeOutcome decodePagePicture(const QByteArray& png, std::optional<double> aspectRatio);

} // namespace dorvalink::workspace
