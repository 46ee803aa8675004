#pragma once

// The app's extra named colours on top of Qt's palette, with a light and a dark set, and the amber accent
// that marks active and selected states in every shared control.

#include <QColor>
#include <QString>

class QWidget;

namespace dorvalink::shell {

QColor amberAccent(); // #FEB71B

// The colour a fraction t (0 … 1) of the way from `from` to `to`, alpha included.
QColor lerpColor(const QColor& from, const QColor& to, double t);

struct AppPalette {
    QColor mutedText;
    QColor faintText;
    QColor panelBackground;
    QColor highlightFill;
    QColor positive;
    QColor caution;
    QColor ink;
    QColor error; // refusals and limits shown next to a field

    // Each colour moved linearly towards `other`'s by t (0 … 1); without another palette it stays.
    AppPalette lerp(const AppPalette* other, double t) const;
    bool operator==(const AppPalette&) const = default;
};

enum class Brightness { light, dark };

AppPalette appPaletteForBrightness(Brightness brightness);

// Dark when the widget's window colour is dark (the app always shows its dark theme).
bool isDarkTheme(const QWidget* widget);
AppPalette appPaletteOf(const QWidget* widget);

// Resource paths of the brand images for the widget's theme.
QString brandWordmarkAsset(const QWidget* widget);
QString wordmarkAssetFor(const QWidget* widget);

} // namespace dorvalink::shell
