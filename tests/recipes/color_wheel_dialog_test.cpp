// The colour dialog: the wheel as painted, the read-out and swatches, and what it gives back.
#include "support/run_task.h"
#include "support/widget_helpers.h"
#include "workspace/recipes/color_wheel_dialog.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <numbers>

using namespace dorvalink;
using namespace dorvalink::workspace;
using dorvalink::test::runTask;
using dorvalink::test::waitForShown;

namespace {

QList<ColorSwatch*> shownSwatches()
{
    QList<ColorSwatch*> swatches;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (ColorSwatch* swatch : window->findChildren<ColorSwatch*>()) {
            // A dialog is a window of its own and a child of the window it covers: count each swatch once.
            if (swatch->isVisible() && !swatches.contains(swatch))
                swatches << swatch;
        }
    }
    return swatches;
}

QString hexShown()
{
    return waitForShown<QLabel>(QStringLiteral("recipe-color-hex"))->text();
}

double hueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

TEST(ColorWheelDialog, ThePaintedHueIsTheHueThePointerPicks)
{
    QImage image(216, 216, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintColorWheel(painter, QRectF(0, 0, 216, 216), hsvFromRgb(0xFFFFFF)); // handle at the centre
    }
    for (int degrees = 0; degrees < 360; degrees += 15) {
        const double angle = degrees * std::numbers::pi / 180;
        const QPointF point = QPointF(108, 108) + QPointF(std::cos(angle), std::sin(angle)) * 90;
        const QRgb pixel = image.pixel(point.toPoint());
        const double painted = hsvFromRgb(int(pixel & 0xFFFFFF)).hue;
        const double picked = withHueSaturationAt(HsvColor{}, point).hue;
        EXPECT_LT(hueDistance(painted, picked), 4.0) << "at " << degrees << "°: painted " << painted << ", picked " << picked;
    }
}

TEST(ColorWheelDialog, ReadOutAndSwatchesFollowTheColour)
{
    QWidget window;
    window.resize(800, 700);
    window.show();

    // The recipe colour is also the last wheel colour: a seventh swatch, selected, with a white check.
    auto asking = showColorWheelDialog(&window, 0x1F2937, 0x1F2937);
    EXPECT_EQ(hexShown(), QStringLiteral("#1F2937"));
    QList<ColorSwatch*> swatches = shownSwatches();
    ASSERT_EQ(swatches.size(), 7);
    EXPECT_EQ(swatches.last()->objectName(), QStringLiteral("watermark-color-") + QString::number(0x1F2937));
    EXPECT_TRUE(swatches.last()->isSelected());
    EXPECT_EQ(swatches.last()->checkColor(), QColor(Qt::white));

    // The wheel's centre is grey at the current brightness.
    auto* wheel = waitForShown<ColorWheel>(QStringLiteral("recipe-color-wheel"));
    QTest::mouseClick(wheel, Qt::LeftButton, {}, QPoint(108, 108));
    EXPECT_EQ(wheel->color().saturation, 0.0);
    // A drag outside the disc stays on the rim.
    QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(200, 108));
    QMouseEvent outside(QEvent::MouseMove, QPointF(400, 108), wheel->mapToGlobal(QPointF(400, 108)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wheel, &outside);
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, QPoint(400, 108));
    EXPECT_EQ(wheel->color().saturation, 1.0);
    const double hue = wheel->color().hue;

    // Brightness 0 is black whatever the hue; the hue comes back with the brightness.
    auto* brightness = waitForShown<QSlider>(QStringLiteral("recipe-color-brightness"));
    brightness->setValue(0);
    EXPECT_EQ(hexShown(), QStringLiteral("#000000"));
    EXPECT_TRUE(swatches.first()->isSelected()); // the black swatch
    brightness->setValue(brightness->maximum());
    EXPECT_EQ(wheel->color().hue, hue);
    EXPECT_EQ(hexShown(), QStringLiteral("#FF0000"));

    // A swatch sets the colour; confirming gives it.
    QTest::mouseClick(waitForShown<ColorSwatch>(QStringLiteral("watermark-color-3898610")), Qt::LeftButton);
    EXPECT_EQ(hexShown(), QStringLiteral("#3B7CF2"));
    waitForShown<QPushButton>(QStringLiteral("recipe-color-confirm"))->click();
    EXPECT_EQ(runTask(std::move(asking)), 0x3B7CF2);

    // White as the last colour adds nothing; the selected white swatch has a dark check.
    auto white = showColorWheelDialog(&window, 0xFFFFFF, 0xFFFFFF);
    EXPECT_EQ(hexShown(), QStringLiteral("#FFFFFF"));
    swatches = shownSwatches();
    ASSERT_EQ(swatches.size(), 6);
    EXPECT_TRUE(swatches[5]->isSelected());
    EXPECT_EQ(swatches[5]->checkColor(), QColor(0, 0, 0, 221));
    waitForShown<QPushButton>(QStringLiteral("recipe-color-cancel"))->click();
    EXPECT_EQ(runTask(std::move(white)), std::nullopt);
}

TEST(ColorWheelDialog, AClickOutsideTheBoxGivesNothing)
{
    QWidget window;
    window.resize(800, 700);
    window.show();
    auto asking = showColorWheelDialog(&window, 0x1F2937, 0x1F2937);
    QWidget* dialog = waitForShown(QStringLiteral("recipe-color-dialog"))->window();
    // A change that was never confirmed is dropped with the dialog.
    QTest::mouseClick(waitForShown<ColorSwatch>(QStringLiteral("watermark-color-0")), Qt::LeftButton);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(runTask(std::move(asking)), std::nullopt);
}
