/*
 * Two stateless lookups: a text role gives a design size and weight, and a UI locale gives an
 * ordered list of font families. Sizes leave here before any language mapping.
 */
#include "shell/kit/text_style.h"

namespace dorvalink::shell {

TextStyle appTextStyle(TextRole role)
{
    switch (role) {
    case TextRole::titleLarge:
        return {13.0, QFont::Bold};
    case TextRole::bodySmall:
    case TextRole::labelSmall:
        return {12.0, QFont::Normal};
    case TextRole::titleMedium:
    case TextRole::titleSmall:
    case TextRole::bodyLarge:
    case TextRole::bodyMedium:
    case TextRole::labelLarge:
    case TextRole::labelMedium:
        // These roles share the return below the switch. Without a default label, a compiler can
        // warn when a new role is not listed.
        break;
    }
    return {13.0, QFont::Normal};
}

QStringList appFontFamilies(const QLocale& locale)
{
    QString cjk = QStringLiteral("Noto Sans CJK KR");
    // Chinese takes the TC face only for the Traditional script, otherwise SC; languages other
    // than Japanese and Chinese keep KR.
    if (locale.language() == QLocale::Japanese)
        cjk = QStringLiteral("Noto Sans CJK JP");
    else if (locale.language() == QLocale::Chinese)
        cjk = locale.script() == QLocale::TraditionalChineseScript ? QStringLiteral("Noto Sans CJK TC")
                                                                   : QStringLiteral("Noto Sans CJK SC");
    return {QStringLiteral("Pretendard"), QStringLiteral("Apple SD Gothic Neo"), QStringLiteral("Malgun Gothic"),
            QStringLiteral("Segoe UI"),   cjk,                                     QStringLiteral("DejaVu Sans")};
}

} // namespace dorvalink::shell
