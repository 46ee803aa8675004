// Renders a set of stamps through the engine's stamp renderer and writes each PNG plus one contact sheet
// (each stamp on a light page-coloured cell with its label) into the folder given as the argument.
#include "engine/fonts/font_file_reader.h"
#include "engine/stamp/stamp_image_renderer.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace dorvalink;
using namespace dorvalink::engine;

namespace {

// One stamp to render. Samples that leave primary and fallback empty hand no font bytes to the
// renderer; only the serif sample sets them.
struct Sample {
    QString label;
    QString text;
    StampImageStyle style;
    std::optional<QByteArray> primary = std::nullopt;
    std::optional<QByteArray> fallback = std::nullopt;
};

// Common base for the samples: opacity 0.6, and centred text unless told otherwise. Each call
// returns a fresh style, so a flag set for one sample does not reach another.
StampImageStyle styled(double rotation, data::WatermarkTextAlignment alignment = data::WatermarkTextAlignment::center)
{
    StampImageStyle style;
    style.rotationDegrees = rotation;
    style.alignment = alignment;
    style.opacity = 0.6;
    return style;
}

// The order of the list fixes the order of the cells on the sheet. It has 14 entries when both
// font files below can be read and 13 otherwise.
QList<Sample> samples()
{
    const auto dejaVuSerif = readFontFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    const auto noto = readFontFile(QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
    QList<Sample> list;
    list.append({QStringLiteral("latin, default font, 0°"), QStringLiteral("CONFIDENTIAL"), styled(0)});
    list.append({QStringLiteral("hangul, -45°"), QStringLiteral("대외비 홍길동"), styled(-45)});
    list.append({QStringLiteral("japanese"), QStringLiteral("社外秘 ひらがな カタカナ"), styled(0)});
    list.append({QStringLiteral("chinese"), QStringLiteral("机密文件 機密文件"), styled(0)});
    list.append({QStringLiteral("mixed"), QStringLiteral("Kim 김철수 — 社外秘 (2026)"), styled(-20)});
    // The same three lines of different length are used for each alignment, so the cells differ
    // only in where the shorter lines sit and in their label.
    for (auto [name, alignment] : {std::pair{"left", data::WatermarkTextAlignment::left}, std::pair{"center", data::WatermarkTextAlignment::center},
                                   std::pair{"right", data::WatermarkTextAlignment::right}})
        list.append({QStringLiteral("3 lines, %1").arg(QLatin1String(name)),
                     QStringLiteral("홍길동 귀하\nConfidential copy\n2026-12-17"), styled(0, alignment)});
    auto boldStyle = styled(0);
    boldStyle.bold = true;
    list.append({QStringLiteral("bold (real bold file)"), QStringLiteral("Bold 굵게"), boldStyle});
    auto italicStyle = styled(0);
    italicStyle.italic = true;
    list.append({QStringLiteral("italic (synthesised)"), QStringLiteral("Italic 기울임"), italicStyle});
    auto underlineStyle = styled(0, data::WatermarkTextAlignment::right);
    underlineStyle.underline = true;
    list.append({QStringLiteral("underline, 2 lines right"), QStringLiteral("Underlined line\n밑줄"), underlineStyle});
    auto allStyle = styled(30);
    allStyle.bold = allStyle.italic = allStyle.underline = true;
    allStyle.color = QColor(0xB9, 0x1C, 0x1C);
    list.append({QStringLiteral("bold+italic+underline, 30°, red"), QStringLiteral("All three 모두"), allStyle});
    list.append({QStringLiteral("rotated 90°"), QStringLiteral("Ninety 구십"), styled(90)});
    auto serifBold = styled(-45);
    serifBold.bold = true;
    // Both files are needed, the serif font as primary and the CJK font as fallback. If either
    // could not be read, the sample is left out instead of being drawn with other fonts.
    if (dejaVuSerif && noto)
        list.append({QStringLiteral("serif file + CJK fallback, bold synth"), QStringLiteral("Serif 세리프 글꼴"), serifBold,
                     dejaVuSerif->bytes, noto->bytes});
    return list;
}

// Renders the samples one after another, saves each PNG at once and keeps the decoded image, then
// draws the contact sheet from the kept images. `images` must end up with one entry for each
// sample, because the second loop reads both lists with the same index.
QCoro::Task<int> writeSheet(QString folder)
{
    QDir().mkpath(folder);
    StampImageCaches caches;
    const QList<Sample> list = samples();
    QList<QImage> images;
    int index = 0;
    for (const Sample& sample : list) {
        StampFontInputs fonts;
        fonts.primaryFontBytes = sample.primary;
        fonts.fallbackFontBytes = sample.fallback;
        try {
            const StampImage stamp = co_await prepareStampImage(caches, sample.text, sample.style, fonts);
            QImage image = QImage::fromData(stamp.pngBytes, "PNG");
            // The number goes up only after a render has succeeded, so it has no gaps: the third
            // good stamp becomes stamp_03.png. After a failure the numbers no longer match the
            // positions in the list.
            const QString name = QStringLiteral("%1/stamp_%2.png").arg(folder).arg(++index, 2, 10, QLatin1Char('0'));
            image.save(name);
            std::printf("%s  %s  %.1f x %.1f pt, %d x %d px\n", qPrintable(name), qPrintable(sample.label), stamp.width,
                        stamp.height, image.width(), image.height());
            images.append(image);
        } catch (const std::exception& error) {
            std::printf("FAILED %s: %s\n", qPrintable(sample.label), error.what());
            // A null image holds the place of the failed stamp; its cell then shows the label
            // alone.
            images.append(QImage());
        }
    }
    const int cell = 420;
    const int columns = 4;
    // Rounds up so that a partly filled last row gets its space: 14 samples give (14 + 3) / 4 = 4
    // rows, a sheet of 1680 x 1680 px.
    const int rows = int((list.size() + columns - 1) / columns);
    QImage sheet(columns * cell, rows * cell, QImage::Format_ARGB32);
    sheet.fill(QColor(0xF4, 0xF1, 0xEA));
    QPainter painter(&sheet);
    for (int i = 0; i < list.size(); ++i) {
        // Cells fill row by row. Index 5 lands in column 1 of row 1: its box starts at 426, 426
        // and is 408 px wide and high, which leaves 12 px between neighbours.
        const QRect box((i % columns) * cell + 6, (i / columns) * cell + 6, cell - 12, cell - 12);
        painter.fillRect(box, Qt::white);
        painter.setPen(QColor(0xCC, 0xCC, 0xCC));
        painter.drawRect(box);
        if (!images[i].isNull()) {
            // Fits the stamp into 388 x 368 px of the 408 px box. It starts 30 px down, below the
            // label, so the tallest image still ends 10 px above the lower edge.
            const QImage scaled = images[i].scaled(box.size() - QSize(20, 40), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(box.left() + (box.width() - scaled.width()) / 2, box.top() + 30, scaled);
            // The outline shows how far the image reaches where its pixels are transparent.
            painter.setPen(QColor(0x99, 0xCC, 0xFF));
            painter.drawRect(QRect(QPoint(box.left() + (box.width() - scaled.width()) / 2, box.top() + 30), scaled.size()));
        }
        painter.setPen(Qt::black);
        painter.drawText(box.adjusted(6, 4, -6, 0), Qt::AlignTop | Qt::AlignLeft, list[i].label);
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    sheet.save(folder + QStringLiteral("/sheet.png"));
    std::printf("%s/sheet.png\n", qPrintable(folder));
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Set whatever the environment says, so the tool needs no display and a platform chosen by the
    // user has no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("stamp-sheet");
    int status = 1;
    QTimer::singleShot(0, [&] {
        [](QString target, int& result) -> QCoro::Task<void> {
            result = co_await writeSheet(target);
            // Only ends the event loop; the process status is the value stored in `result`, which
            // main returns.
            QCoreApplication::exit(0);
        }(folder, status);
    });
    app.exec();
    return status;
}
