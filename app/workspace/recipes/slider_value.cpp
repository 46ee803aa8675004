/*
 * Converts between a slider's stored number and its field's text: the display scale multiplies on
 * the way out and divides on the way in.
 */
#include "workspace/recipes/slider_value.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace dorvalink::workspace {

QString formatSliderValue(double value, double displayScale)
{
    // An integer has no negative zero: -0.4 shows as 0.
    return QString::number(static_cast<qint64>(std::round(value * displayScale)));
}

std::optional<double> parseTypedSliderValue(const QString& text, const SliderRange& range)
{
    QString number = text;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression decimal(QStringLiteral("^-?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!decimal.match(number).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double parsed = number.toDouble(&ok); // QString::toDouble reads the C locale's form
    // A very long run of digits matches the pattern yet overflows a double, so the conversion is
    // checked as well.
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    // The text is in display units, so it is divided before clamping: with scale 100 and range 0
    // to 1, "150" becomes 1.5 and is stored as 1.
    return std::clamp(parsed / range.displayScale, range.minimum, range.maximum);
}

QString keepSliderFieldCharacters(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        // isDigit() also accepts the digits of other scripts, which the parser's pattern rejects;
        // the bound keeps 0 to 9 only.
        if (c.isDigit() && c.unicode() < 128)
            kept.append(c);
        else if (c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(','))
            kept.append(c);
    }
    return kept;
}

} // namespace dorvalink::workspace
