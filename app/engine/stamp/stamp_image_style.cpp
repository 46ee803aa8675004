/*
 * Reduces stamp settings to the values that shape the picture, then derives from them the bitmap's
 * pixel scale and the cache key. Numbers enter the key through shortestRealText, so different
 * values cannot round to the same text.
 */
#include "engine/stamp/stamp_image_style.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace dorvalink::engine {

StampImageStyle stampImageStyleOf(const StampSettings& settings)
{
    // Out-of-range channels are clamped before scaling, so the result stays within 0 to 255; 0.5
    // gives 127.5, which rounds to 128.
    const auto channel = [](double value) { return int(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); };
    StampImageStyle style;
    style.fontSize = settings.fontSize;
    style.opacity = settings.opacity;
    style.rotationDegrees = settings.rotationDegrees;
    style.color = QColor(channel(settings.color.red), channel(settings.color.green), channel(settings.color.blue));
    style.alignment = settings.textAlignment;
    style.bold = settings.bold;
    style.italic = settings.italic;
    style.underline = settings.underline;
    style.rasterizePages = settings.rasterizePages;
    style.rasterDpi = settings.rasterDpi;
    return style;
}

double stampPixelScale(const StampImageStyle& style)
{
    if (!style.rasterizePages)
        return 3.0;
    // 300 per inch gives about 4.17 pixels per point; 150 would give 2.08 and is raised to 3.
    return std::max(3.0, style.rasterDpi / 72.0);
}

QString shortestRealText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // 40 becomes "40.0"; a fraction such as 0.3, or a magnitude from 1e21 up, goes to to_chars.
    if (value == std::floor(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString stampImageKey(const QString& text, const StampImageStyle& style, const QString& primaryFontHash,
                      const QString& fallbackFontHash)
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // Rebuilt from the three channels so that an alpha in the style's colour cannot split the
    // cache; opacity has its own field.
    const QColor opaque = QColor(style.color.red(), style.color.green(), style.color.blue());
    return QStringList{
        text,
        shortestRealText(style.fontSize),
        shortestRealText(style.opacity),
        shortestRealText(style.rotationDegrees),
        QString::number(opaque.rgba()),
        data::watermarkTextAlignmentName(style.alignment),
        flag(style.bold),
        flag(style.italic),
        flag(style.underline),
        QString::number(style.rasterizePages ? style.rasterDpi : 216),
        primaryFontHash,
        fallbackFontHash,
    }.join(QLatin1Char('|'));
}

} // namespace dorvalink::engine
