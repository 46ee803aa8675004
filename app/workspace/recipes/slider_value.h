#pragma once

// The numbers of a setting slider row: what its field shows for a value and what a typed text stores.
// Values keep their full precision; only the field shows them rounded to whole display units.

#include <QString>

#include <optional>

namespace dorvalink::workspace {

struct SliderRange {
    double minimum = 0;
    double maximum = 1;
    double displayScale = 1; // shown = stored × scale (100 for the opacity's percent)
};

// The value in display units, rounded half away from zero, as a whole number ("-0" never shows).
QString formatSliderValue(double value, double displayScale);

// The value a typed text stands for, clamped to the range; none when the text is no decimal number
// ("", "-", "1.2.3"). A comma counts as the decimal point; parsing does not depend on the locale.
std::optional<double> parseTypedSliderValue(const QString& text, const SliderRange& range);

// The characters the number field keeps of typed, pasted or composed text.
QString keepSliderFieldCharacters(const QString& text);

} // namespace dorvalink::workspace
