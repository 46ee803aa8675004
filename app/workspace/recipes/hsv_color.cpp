/*
 * Converts between packed RGB integers and HSV, and between HSV and points on the colour wheel.
 * hsvFromRgb and rgbFromHsv are inverse steps, while withHueSaturationAt and
 * colorWheelHandlePosition do the same for the pointer and the handle. The functions are pure and
 * work in doubles; rounding to bytes happens only in channelByte.
 */
#include "workspace/recipes/hsv_color.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dorvalink::workspace {

namespace {

// The mathematical remainder: always in [0, m) for m > 0 (std::fmod keeps the sign of x).
double positiveModulo(double x, double m)
{
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

int channelByte(double component)
{
    return std::clamp(static_cast<int>(std::round(component * 255.0)), 0, 255);
}

double linearChannel(int byte)
{
    const double c = byte / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

HsvColor hsvFromRgb(int rgb, double alpha)
{
    const double r = ((rgb >> 16) & 0xFF) / 255.0;
    const double g = ((rgb >> 8) & 0xFF) / 255.0;
    const double b = (rgb & 0xFF) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;

    HsvColor color;
    color.alpha = alpha;
    color.value = max;
    color.saturation = max == 0 ? 0.0 : delta / max;
    double hue = 0.0;
    if (max != 0 && delta != 0) {
        // The largest channel picks the third of the circle. 0x3B7CF2 (59, 124, 242) has blue on
        // top: 60 * ((59 - 124) / 183 + 4) is about 218.7 degrees, with a saturation of 183 / 242,
        // about 0.76. Under red a larger blue makes the quotient negative, and the modulo brings
        // it back below 360.
        if (max == r)
            hue = 60.0 * positiveModulo((g - b) / delta, 6.0);
        else if (max == g)
            hue = 60.0 * ((b - r) / delta + 2.0);
        else
            hue = 60.0 * ((r - g) / delta + 4.0);
    }
    color.hue = std::isnan(hue) ? 0.0 : hue;
    return color;
}

int rgbFromHsv(const HsvColor& color)
{
    // Wrapping lets a hue of 360 count as 0 and negative hues work too.
    const double hue = positiveModulo(color.hue, 360.0);
    const double c = color.saturation * color.value;
    const double x = c * (1.0 - std::abs(positiveModulo(hue / 60.0, 2.0) - 1.0));
    const double m = color.value - c;
    double r = 0, g = 0, b = 0;
    if (hue < 60) {
        r = c, g = x;
    } else if (hue < 120) {
        r = x, g = c;
    } else if (hue < 180) {
        g = c, b = x;
    } else if (hue < 240) {
        g = x, b = c;
    } else if (hue < 300) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    return channelByte(r + m) << 16 | channelByte(g + m) << 8 | channelByte(b + m);
}

HsvColor withHueSaturationAt(const HsvColor& color, QPointF point, double side)
{
    const double radius = side / 2.0;
    const QPointF offset = point - QPointF(radius, radius);
    HsvColor picked = color;
    // atan2 gives -180 to 180 degrees, and y grows downwards: a point straight above the centre
    // gives -90, which becomes 270.
    picked.hue = positiveModulo(std::atan2(offset.y(), offset.x()) * 180.0 / std::numbers::pi + 360.0, 360.0);
    picked.saturation = std::clamp(std::hypot(offset.x(), offset.y()) / radius, 0.0, 1.0);
    return picked;
}

QPointF colorWheelHandlePosition(const HsvColor& color, double side)
{
    const double radius = side / 2.0;
    const double angle = color.hue * std::numbers::pi / 180.0;
    return QPointF(radius, radius) + QPointF(std::cos(angle), std::sin(angle)) * radius * color.saturation;
}

QList<int> colorWheelSwatches(int lastWheelRgb)
{
    QList<int> swatches{0x000000, 0x3B7CF2, 0x79D475, 0xF6D154, 0xE7464A, 0xFFFFFF};
    if (!swatches.contains(lastWheelRgb))
        swatches.append(lastWheelRgb);
    return swatches;
}

bool isLightSwatch(int rgb)
{
    const double luminance = 0.2126 * linearChannel((rgb >> 16) & 0xFF) + 0.7152 * linearChannel((rgb >> 8) & 0xFF)
                             + 0.0722 * linearChannel(rgb & 0xFF);
    // The test holds for a luminance above about 0.337. 0x3B7CF2 has about 0.218, giving 0.072, so
    // its mark is not dark.
    return (luminance + 0.05) * (luminance + 0.05) > 0.15;
}

QString hexColorText(int rgb)
{
    // The mask drops bits above the 24 colour bits, and zero padding keeps six digits: 0xFF
    // becomes "#0000FF".
    return QStringLiteral("#") + QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace dorvalink::workspace
