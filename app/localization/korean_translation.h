#pragma once

#include <QLocale>
#include <QString>

namespace dorvalink::shell {

// Texts that the app composes in code are written in Korean and translated when shown. A text is looked
// up whole in the exact table first, then matched against the ordered patterns of composed messages;
// Korean UI, an empty text and any text no table knows come back unchanged.
QString translateKoreanText(const QLocale& locale, const QString& text);

// Translates for the UI language of the locale scope; without an installed LocaleController the text
// comes back unchanged.
QString translateForContext(const QString& text);

// The form screens use: the current UI language, or an explicit one.
QString translateForState(const QString& text);
QString translateForState(const QLocale& locale, const QString& text);

} // namespace dorvalink::shell
