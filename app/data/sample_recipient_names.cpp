/*
 * Picks placeholder names by exact, case-sensitive comparison of the language tag, so a tag with a
 * region such as "en-US" matches no branch and gets the Korean names at the end, as an empty tag
 * does.
 */
#include "data/sample_recipient_names.h"

namespace dorvalink::data {

QStringList sampleRecipientNames(const QString& languageTag)
{
    if (languageTag == u"en")
        return {QStringLiteral("Emma Carter"), QStringLiteral("Liam Brooks"), QStringLiteral("Olivia Hayes")};
    if (languageTag == u"ja")
        return {QStringLiteral("佐藤 花子"), QStringLiteral("鈴木 一郎"), QStringLiteral("高橋 美咲")};
    if (languageTag == u"zh-Hans")
        return {QStringLiteral("王伟"), QStringLiteral("李娜"), QStringLiteral("张敏")};
    if (languageTag == u"zh-Hant")
        return {QStringLiteral("陳志明"), QStringLiteral("林怡君"), QStringLiteral("黃建宏")};
    return {QStringLiteral("김민준"), QStringLiteral("이서연"), QStringLiteral("박지훈")};
}

} // namespace dorvalink::data
