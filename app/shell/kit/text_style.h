#pragma once

// The theme's text roles, their design sizes and its font families.

#include <QFont>
#include <QLocale>
#include <QStringList>

namespace dorvalink::shell {

enum class TextRole {
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

struct TextStyle {
    double size;
    QFont::Weight weight;
};

// The theme's text styles, the same in both brightnesses: 13 px, the smallest body and label styles 12 px,
// the largest title bold. The sizes are design sizes: text_size.h maps them for the UI language.
TextStyle appTextStyle(TextRole role);

// The theme's font families, with the Noto CJK face of the UI language (Han characters differ between the
// Korean, Japanese and Chinese forms) and DejaVu Sans as the last resort.
QStringList appFontFamilies(const QLocale& locale);

} // namespace dorvalink::shell
