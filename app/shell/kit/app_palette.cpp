/*
 * Supplies the named colours and brand images that suit a widget, and the mixing function from
 * which other colours are derived. The choice between light and dark always comes from
 * isDarkTheme, which measures the widget's window colour at the moment of the call. Nothing is
 * cached, so results follow a palette change, but callers must ask again after one.
 */
#include "shell/kit/app_palette.h"

#include <QPalette>
#include <QWidget>

namespace dorvalink::shell {

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // Works per channel: from 45 to 195 at 0.08 gives 57. t is not clamped, so it must stay within
    // 0 to 1; a channel outside 0 to 255 would make the colour invalid.
    const auto mix = [t](int from, int to) { return qRound(from + (to - from) * t); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

QColor amberAccent()
{
    return QColor(0xFE, 0xB7, 0x1B);
}

AppPalette AppPalette::lerp(const AppPalette* other, double t) const
{
    if (!other)
        return *this;
    // The values are matched to the fields by position, and all have the same type, so a swapped
    // pair would still compile. Keep this in the order of the struct.
    return {lerpColor(mutedText, other->mutedText, t),         lerpColor(faintText, other->faintText, t),
            lerpColor(panelBackground, other->panelBackground, t), lerpColor(highlightFill, other->highlightFill, t),
            lerpColor(positive, other->positive, t),           lerpColor(caution, other->caution, t),
            lerpColor(ink, other->ink, t),                     lerpColor(error, other->error, t)};
}

AppPalette appPaletteForBrightness(Brightness brightness)
{
    if (brightness == Brightness::dark)
        return {QColor(0xC3C3C3), QColor(0xA3A3A3), QColor(0x303030), QColor(0x414141),
                QColor(0x74D6A0), QColor(0xFFC66D), QColor(0x172033), QColor(0xFF8A80)};
    return {QColor(0x596172), QColor(0x7C8493), QColor(0xF7F8FC), QColor(0xDCE3FF),
            QColor(0x276749), QColor(0x8A5A16), QColor(0x172033), QColor(0xB3261E)};
}

bool isDarkTheme(const QWidget* widget)
{
    const QPalette palette = widget ? widget->palette() : QPalette();
    // Lightness runs from 0 to 255: a window of 0x2D2D2D has 45 and counts as dark, while 0xF4F6FA
    // has 247 and counts as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

AppPalette appPaletteOf(const QWidget* widget)
{
    return appPaletteForBrightness(isDarkTheme(widget) ? Brightness::dark : Brightness::light);
}

QString brandWordmarkAsset(const QWidget* widget)
{
    return isDarkTheme(widget) ? QStringLiteral(":/assets/branding/dorvalink-plane-wordmark-white.png")
                               : QStringLiteral(":/assets/branding/dorvalink-plane-wordmark-black.png");
}

QString wordmarkAssetFor(const QWidget* widget)
{
    return isDarkTheme(widget) ? QStringLiteral(":/assets/branding/dorvalink-wordmark-white.png")
                               : QStringLiteral(":/assets/branding/dorvalink-wordmark-black.png");
}

} // namespace dorvalink::shell
