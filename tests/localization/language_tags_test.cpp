/*
 * Pins how language tags, QLocale objects and translation languages map onto each other. Tags go
 * in through localeFromTag and come back out through localeTag, so an alias is judged by the tag
 * it ends up as. The supported list is checked the same way, by turning its locales back into
 * tags.
 */
#include "localization/language_tags.h"

#include <gtest/gtest.h>

namespace dorvalink::shell {
namespace {

TEST(LanguageTags, LocaleFromTagAcceptsExactlyTheKnownTags)
{
    struct Case {
        const char* tag;
        std::optional<QString> expectedTag; // localeTag of the result, none when no locale
    };
    // Aliases collapse onto a script tag, so zh-TW goes in and zh-Hant comes out. Matching is
    // case-sensitive and does not trim, so "KO" and "ko " give no locale.
    const Case cases[] = {
        {"ko", u"ko"_qs},        {"en", u"en"_qs},           {"ja", u"ja"_qs},
        {"zh", u"zh-Hans"_qs},   {"zh-CN", u"zh-Hans"_qs},   {"zh-Hans", u"zh-Hans"_qs},
        {"zh-TW", u"zh-Hant"_qs}, {"zh-HK", u"zh-Hant"_qs},  {"zh-Hant", u"zh-Hant"_qs},
        {"ZH-hant", std::nullopt}, {"KO", std::nullopt},     {"fr", std::nullopt},
        {"", std::nullopt},      {"ko ", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QLocale> locale = localeFromTag(QString::fromUtf8(c.tag));
        // A mismatch must end the test here, or the next check could dereference an empty
        // expectedTag.
        ASSERT_EQ(locale.has_value(), c.expectedTag.has_value()) << c.tag;
        if (locale) {
            EXPECT_EQ(localeTag(*locale), *c.expectedTag) << c.tag;
        }
    }
}

TEST(LanguageTags, LocaleTagTellsChineseApartByScriptAndMapsDeprecatedCodes)
{
    EXPECT_EQ(localeTag(QLocale(QLocale::Chinese)), u"zh-Hans");
    EXPECT_EQ(localeTag(QLocale(QLocale::Chinese, QLocale::AnyScript, QLocale::China)), u"zh-Hans");
    // The script alone is enough to select Traditional Chinese; no territory is given.
    EXPECT_EQ(localeTag(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::AnyTerritory)),
              u"zh-Hant");
    EXPECT_EQ(localeTag(QLocale(QStringLiteral("zh_Hant_HK"))), u"zh-Hant");
    EXPECT_EQ(localeTag(QLocale(QLocale::Korean)), u"ko");
    EXPECT_EQ(localeTag(QLocale(QStringLiteral("en_GB"))), u"en");
    // "iw" and "in" are the withdrawn ISO 639 codes for Hebrew and Indonesian.
    EXPECT_EQ(localeTag(QLocale(QStringLiteral("iw"))), u"he");
    EXPECT_EQ(localeTag(QLocale(QStringLiteral("in"))), u"id");
}

TEST(LanguageTags, SupportedLanguagesComeInMenuOrder)
{
    EXPECT_EQ(supportedUiLanguageTags(), (QStringList{u"ko"_qs, u"en"_qs, u"zh-Hans"_qs, u"zh-Hant"_qs, u"ja"_qs}));
    QStringList roundTrip;
    for (const QLocale& locale : supportedUiLocales())
        roundTrip.append(localeTag(locale));
    // List equality also compares positions, so a reordered locale fails like a missing one.
    EXPECT_EQ(roundTrip, supportedUiLanguageTags());
}

TEST(LanguageTags, OnlyTheFourTranslatedLanguagesHaveATranslationLanguage)
{
    EXPECT_FALSE(translationLanguageOf(QLocale(QLocale::Korean)));
    EXPECT_FALSE(translationLanguageOf(QLocale(QLocale::French)));
    EXPECT_EQ(translationLanguageOf(QLocale(QLocale::English)), TranslationLanguage::English);
    EXPECT_EQ(translationLanguageOf(*localeFromTag(u"zh-TW"_qs)), TranslationLanguage::TraditionalChinese);
    EXPECT_EQ(translationLanguageOf(*localeFromTag(u"zh"_qs)), TranslationLanguage::SimplifiedChinese);
    EXPECT_EQ(translationLanguageOf(QLocale(QLocale::Japanese)), TranslationLanguage::Japanese);
}

} // namespace
} // namespace dorvalink::shell
