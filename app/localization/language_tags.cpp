/*
 * Converts between QLocale, the language tags and the translation languages. The tag list is the
 * base of the UI language choice, and the supported locales are built from it through
 * localeFromTag. Chinese is the one language split by script, and both directions out of a locale
 * use the same test for it, so the tag and the translation language agree.
 */
#include "localization/language_tags.h"

namespace dorvalink::shell {

namespace {

bool isTraditionalChinese(const QLocale& locale)
{
    return locale.script() == QLocale::TraditionalHanScript;
}

} // namespace

QString localeTag(const QLocale& locale)
{
    if (locale.language() == QLocale::Chinese)
        return isTraditionalChinese(locale) ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    return QLocale::languageToCode(locale.language());
}

std::optional<QLocale> localeFromTag(const QString& tag)
{
    if (tag == u"ko")
        return QLocale(QLocale::Korean);
    if (tag == u"en")
        return QLocale(QLocale::English);
    // Several spellings lead to one locale, and localeTag gives back a single form: "zh-CN"
    // returns as "zh-Hans", and "zh-HK" as "zh-Hant".
    if (tag == u"zh" || tag == u"zh-CN" || tag == u"zh-Hans")
        return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::AnyTerritory);
    if (tag == u"zh-TW" || tag == u"zh-HK" || tag == u"zh-Hant")
        return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::AnyTerritory);
    if (tag == u"ja")
        return QLocale(QLocale::Japanese);
    return std::nullopt;
}

const QStringList& supportedUiLanguageTags()
{
    static const QStringList tags{QStringLiteral("ko"), QStringLiteral("en"), QStringLiteral("zh-Hans"),
                                  QStringLiteral("zh-Hant"), QStringLiteral("ja")};
    return tags;
}

QList<QLocale> supportedUiLocales()
{
    QList<QLocale> locales;
    // The result is dereferenced unchecked, so a tag added to the list needs a branch in
    // localeFromTag as well.
    for (const QString& tag : supportedUiLanguageTags())
        locales.append(*localeFromTag(tag));
    return locales;
}

std::optional<TranslationLanguage> translationLanguageOf(const QLocale& locale)
{
    // Equivalent to mapping localeTag(locale) through the four tags, without building the tag text:
    // this runs for every translated text on every repaint.
    switch (locale.language()) {
    case QLocale::English:
        return TranslationLanguage::English;
    case QLocale::Chinese:
        return isTraditionalChinese(locale) ? TranslationLanguage::TraditionalChinese
                                            : TranslationLanguage::SimplifiedChinese;
    case QLocale::Japanese:
        return TranslationLanguage::Japanese;
    default:
        return std::nullopt;
    }
}

const char* translationLanguageKey(TranslationLanguage language)
{
    switch (language) {
    case TranslationLanguage::English:
        return "en";
    case TranslationLanguage::SimplifiedChinese:
        return "zhHans";
    case TranslationLanguage::TraditionalChinese:
        return "zhHant";
    case TranslationLanguage::Japanese:
        return "ja";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new language has no key here.
    return "en";
}

} // namespace dorvalink::shell
