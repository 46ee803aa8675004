#pragma once

// Text sizes that follow the UI language. Hangul at the theme's small sizes reads larger than Latin text,
// so the Korean UI draws the 13 px texts at 12 px and the 12 px texts at 10 px; other sizes and other
// languages keep their size (the desktop adds no text scaling of its own: Qt applies the screen's pixel
// ratio). Every text of the kit and of the screens is sized through here, so a language switch resizes
// them all at once.

#include "shell/kit/text_style.h"

#include <QFont>
#include <QLocale>

class QWidget;

namespace dorvalink::shell {

struct KoreanTextScaler {
    // 13 → 12 and 12 → 10, exactly those two sizes.
    static double scale(double size);
};

// True for the Korean UI language.
bool usesKoreanTextScaling(const QLocale& locale);

// The UI language of the locale scope; Korean when no controller is installed.
QLocale currentUiLocale();

double scaledTextSize(double size, const QLocale& locale);
double scaledTextSize(double size); // in the current UI language

// Sizes the widget's font (and the weight) for the current UI language and remembers the design size, so
// that refreshTextSizes resizes it after a language change.
void setTextSize(QWidget* widget, double size, QFont::Weight weight = QFont::Normal);
// The same with one of the theme's text styles.
void setTextStyle(QWidget* widget, TextRole role);

// The application's body font for a language: the theme's families at the body size.
QFont appBodyFont(const QLocale& locale);

// Re-applies the body font and every size set with setTextSize for the current UI language.
void refreshTextSizes();

} // namespace dorvalink::shell
