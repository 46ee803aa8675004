#pragma once

// The colour wheel's colour model: hue, saturation and value with alpha, and the conversions to and from
// the recipe's plain RGB integers. Written out here rather than through QColor, whose HSV form rounds
// through 16-bit channels and would not bring a colour back exactly.

#include <QList>
#include <QPointF>

namespace dorvalink::workspace {

struct HsvColor {
    double alpha = 1.0;
    double hue = 0.0;        // degrees, 0 <= hue < 360
    double saturation = 0.0; // 0 … 1
    double value = 0.0;      // 0 … 1
    bool operator==(const HsvColor&) const = default;
};

// `rgb` is 0xRRGGBB; grey and black get the hue 0.
HsvColor hsvFromRgb(int rgb, double alpha = 1.0);
// 0xRRGGBB, each channel rounded half away from zero; alpha is dropped.
int rgbFromHsv(const HsvColor& color);

// The wheel's side and radius in its own coordinates.
inline constexpr double kColorWheelSide = 216.0;

// The hue and saturation under `point` of a wheel `side` wide: hue 0 to the right of the centre, growing
// clockwise on screen; saturation the distance from the centre over the radius, at most 1.
HsvColor withHueSaturationAt(const HsvColor& color, QPointF point, double side = kColorWheelSide);
// Where the handle of `color` sits on a wheel `side` wide.
QPointF colorWheelHandlePosition(const HsvColor& color, double side = kColorWheelSide);

// The swatches offered under the wheel: the six fixed colours, then the last wheel colour when it is not
// one of them.
QList<int> colorWheelSwatches(int lastWheelRgb);
// Whether a check mark on this colour is drawn dark: (L + 0.05)² > 0.15 with L the relative luminance.
bool isLightSwatch(int rgb);

// "#" and six upper-case hexadecimal digits.
QString hexColorText(int rgb);

} // namespace dorvalink::workspace
