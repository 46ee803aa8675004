/*
 * Fonts are given to widgets in whole pixels, worked out from a design size and the UI language.
 * setTextSize records the design size and weight on the widget as dynamic properties before it
 * applies them, and setTextStyle goes through it. refreshTextSizes later walks the application's
 * widgets and applies the recorded values again. The language is read at the moment of each call,
 * so the refresh has to run after the locale has changed.
 */
#include "shell/kit/text_size.h"

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"

#include <QApplication>
#include <QWidget>

#include <cmath>

namespace dorvalink::shell {

namespace {

constexpr auto kTextSizeProperty = "dorvalinkTextSize";
constexpr auto kTextWeightProperty = "dorvalinkTextWeight";

void applyTextSize(QWidget* widget, double size, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setFamilies(QApplication::font().families());
    // QFont accepts only pixel sizes above zero, hence the floor of 1. The language mapping comes
    // before the rounding: in Korean 13 becomes 12, while 12.5 matches no mapped size and rounds
    // to 13.
    font.setPixelSize(qMax(1, static_cast<int>(std::lround(scaledTextSize(size)))));
    font.setWeight(weight);
    widget->setFont(font);
}

} // namespace

double KoreanTextScaler::scale(double size)
{
    // Map a design size once only: 13 gives 12, and passing that 12 in again would give 10.
    if (size == 13.0)
        return 12.0;
    if (size == 12.0)
        return 10.0;
    return size;
}

bool usesKoreanTextScaling(const QLocale& locale)
{
    return locale.language() == QLocale::Korean;
}

QLocale currentUiLocale()
{
    if (const LocaleController* controller = localeControllerOf())
        return controller->locale();
    return QLocale(QLocale::Korean);
}

double scaledTextSize(double size, const QLocale& locale)
{
    return usesKoreanTextScaling(locale) ? KoreanTextScaler::scale(size) : size;
}

double scaledTextSize(double size)
{
    return scaledTextSize(size, currentUiLocale());
}

void setTextSize(QWidget* widget, double size, QFont::Weight weight)
{
    // The unmapped size is what gets stored, so repeated refreshes start from the same number and
    // never shrink the text step by step.
    widget->setProperty(kTextSizeProperty, size);
    widget->setProperty(kTextWeightProperty, static_cast<int>(weight));
    applyTextSize(widget, size, weight);
}

void setTextStyle(QWidget* widget, TextRole role)
{
    const TextStyle style = appTextStyle(role);
    setTextSize(widget, style.size, style.weight);
}

QFont appBodyFont(const QLocale& locale)
{
    QFont font;
    font.setFamilies(appFontFamilies(locale));
    font.setStyleHint(QFont::SansSerif);
    const TextStyle body = appTextStyle(TextRole::bodyMedium);
    font.setPixelSize(static_cast<int>(std::lround(scaledTextSize(body.size, locale))));
    return font;
}

void refreshTextSizes()
{
    // The application font goes first because applyTextSize copies its families to each widget; in
    // the other order the widgets would keep the previous language's families.
    QApplication::setFont(appBodyFont(currentUiLocale()));
    for (QWidget* widget : QApplication::allWidgets()) {
        const QVariant size = widget->property(kTextSizeProperty);
        // A widget that never went through setTextSize has no such property and is left alone.
        if (!size.isValid())
            continue;
        applyTextSize(widget, size.toDouble(), static_cast<QFont::Weight>(widget->property(kTextWeightProperty).toInt()));
    }
}

} // namespace dorvalink::shell
