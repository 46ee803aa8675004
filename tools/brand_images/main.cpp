// Draws the app's brand images: the wordmark and the wordmark with the paper plane, each in white (for
// the dark theme) and black; the app icon (a white plane on an amber tile) and the plane alone, which
// rides the export's progress bar. Usage: brand_images <output folder>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int kHeight = 128;
const QString kWord = QStringLiteral("dorvalink");

QFont wordmarkFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(76);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::PercentageSpacing, 96);
    return font;
}

// A folded paper plane in a 100 × 100 box, flying up and to the right.
void drawPlane(QPainter& painter, const QColor& color, const QRectF& box)
{
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 100, box.height() / 100);
    QPainterPath upperWing;
    upperWing.moveTo(4, 46);
    upperWing.lineTo(96, 8);
    upperWing.lineTo(40, 60);
    upperWing.closeSubpath();
    QPainterPath lowerWing;
    lowerWing.moveTo(40, 60);
    lowerWing.lineTo(96, 8);
    lowerWing.lineTo(70, 88);
    lowerWing.closeSubpath();
    QPainterPath fold;
    fold.moveTo(40, 60);
    fold.lineTo(44, 84);
    fold.lineTo(56, 70);
    fold.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(upperWing);
    QColor shade = color;
    shade.setAlphaF(0.72f);
    painter.setBrush(shade);
    painter.drawPath(lowerWing);
    shade.setAlphaF(0.5f);
    painter.setBrush(shade);
    painter.drawPath(fold);
    painter.restore();
}

QImage drawWordmark(const QColor& color, bool withPlane)
{
    const QFont font = wordmarkFont();
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(kWord);
    const double planeSide = withPlane ? 96 : 0;
    const double gap = withPlane ? 18 : 0;
    const int width = qCeil(16 + planeSide + gap + textWidth + 16);
    QImage image(width, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (withPlane)
        drawPlane(painter, color, QRectF(16, (kHeight - planeSide) / 2, planeSide, planeSide));
    painter.setFont(font);
    painter.setPen(color);
    const double baseline = (kHeight + metrics.capHeight()) / 2;
    painter.drawText(QPointF(16 + planeSide + gap, baseline), kWord);
    return image;
}

// The app icon: the plane in white on a rounded amber tile.
QImage drawAppIcon()
{
    constexpr int kSide = 256;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFE, 0xB7, 0x1B));
    painter.drawRoundedRect(QRectF(8, 8, kSide - 16, kSide - 16), 56, 56);
    drawPlane(painter, QColor(0x17, 0x20, 0x33), QRectF(40, 44, 176, 176));
    return image;
}

// The plane that rides the progress bar, in the bar's 68 × 46 proportions (drawn four times larger), in
// the amber of the bar with a dark outline so it reads on both themes.
QImage drawProgressPlane()
{
    constexpr int kWidth = 272;
    constexpr int kHeight = 184;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = kHeight - 8;
    drawPlane(painter, QColor(0xFE, 0xB7, 0x1B), QRectF((kWidth - side) / 2, 4, side, side));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: brand_images <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char* name;
        QColor color;
        bool plane;
    } images[] = {
        {"dorvalink-wordmark-white.png", Qt::white, false},
        {"dorvalink-wordmark-black.png", Qt::black, false},
        {"dorvalink-plane-wordmark-white.png", Qt::white, true},
        {"dorvalink-plane-wordmark-black.png", Qt::black, true},
    };
    for (const auto& image : images) {
        if (!drawWordmark(image.color, image.plane).save(out.filePath(QString::fromLatin1(image.name)))) {
            std::fprintf(stderr, "could not write %s\n", image.name);
            return 1;
        }
    }
    if (!drawAppIcon().save(out.filePath(QStringLiteral("dorvalink-h1.png")))
        || !drawProgressPlane().save(out.filePath(QStringLiteral("DV-P2.png")))) {
        std::fprintf(stderr, "could not write the icon or the plane\n");
        return 1;
    }
    return 0;
}
