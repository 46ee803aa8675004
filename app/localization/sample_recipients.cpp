#include "localization/sample_recipients.h"

#include "localization/korean_translation.h"
#include "localization/language_tags.h"

namespace dorvalink::shell {

QStringList sampleRecipientNames(const QString& tag)
{
    // A plain name, a name with an honorific and a name inside a team title: the three forms a
    // watermark text usually takes.
    static const QStringList korean{QStringLiteral("김민서"), QStringLiteral("이준호 님"),
                                    QStringLiteral("디자인팀 김민서 님")};
    const std::optional<QLocale> locale = localeFromTag(tag);
    QStringList names;
    for (const QString& name : korean)
        names.append(locale ? translateKoreanText(*locale, name) : name);
    return names;
}

} // namespace dorvalink::shell
