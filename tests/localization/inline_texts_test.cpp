/*
 * Checks short texts that are looked up by language tag instead of through the catalogues. Help
 * labels and the onboarding entry take their tag as an argument, while an InlineTexts object keeps
 * one that initInlineTexts replaces from the installed LocaleController. The fallback for an
 * unsupported language depends on the group of texts.
 */
#include "localization/inline_texts.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace dorvalink::shell {
namespace {

TEST(InlineTexts, HelpLabelsFallBackToEnglishAndBulkAddTextsToKorean)
{
    EXPECT_EQ(helpVideoLabel(u"ko"_qs, u"help"_qs), u"도움말 · 튜토리얼");
    EXPECT_EQ(helpVideoLabel(u"zh-Hant"_qs, u"watch"_qs), u"觀看影片");
    EXPECT_EQ(helpVideoLabel(u"fr"_qs, u"close"_qs), u"Close");
    // An unknown label key gives the help label of the English set, even though Japanese was
    // requested.
    EXPECT_EQ(helpVideoLabel(u"ja"_qs, u"other"_qs), u"Help · Tutorial");

    EXPECT_EQ(InlineTexts(u"en"_qs).bulkAddCountLabel(0), u"Add 0");
    EXPECT_EQ(InlineTexts(u"ko"_qs).bulkAddCountLabel(0), u"0개 추가");
    EXPECT_EQ(InlineTexts(u"fr"_qs).addMultipleWatermarksLabel(), u"여러 문구 추가");
    EXPECT_EQ(InlineTexts(u"zh-Hans"_qs).bulkAddExcludedText(2, 15000), u"已排除：重复 2 条 · 任务中已有 15000 条");
    EXPECT_EQ(InlineTexts(u"ja"_qs).bulkAddCancelLabel(), u"キャンセル");
}

TEST(InlineTexts, HolderTakesTheInstalledLanguageOrKorean)
{
    InlineTexts texts(u"en"_qs);
    initInlineTexts(texts);
    // With no controller installed, the earlier "en" is overwritten by Korean.
    EXPECT_EQ(texts.tag(), u"ko");
    EXPECT_EQ(texts.updatingPreviewsLabel(), u"미리보기 갱신 중");

    LocaleController controller;
    controller.setLocale(*localeFromTag(u"zh-TW"_qs));
    ScopedSettingsService<LocaleController> scope(&controller);
    // The holder is filled again after the locale changes; zh-TW becomes the tag zh-Hant.
    initInlineTexts(texts);
    EXPECT_EQ(texts.tag(), u"zh-Hant");
    EXPECT_EQ(texts.bulkAddPreviewTitle(), u"將加入的浮水印");
}

TEST(InlineTexts, DefaultOnboardingEntryLinksTheTutorialInTheLanguage)
{
    const HelpVideoEntry french = defaultOnboardingEntry(u"fr"_qs);
    EXPECT_EQ(french.title, u"Get started with dorvalink");
    // The link names the fallback language, en, so it matches the English title.
    EXPECT_EQ(QUrlQuery(french.url).queryItemValue(u"lang"_qs), u"en");
    EXPECT_EQ(french.url.scheme(), u"https");
    EXPECT_EQ(french.url.path(), u"/tutorial");

    const HelpVideoEntry traditional = defaultOnboardingEntry(u"zh-Hant"_qs);
    EXPECT_EQ(traditional.title, u"開始使用 dorvalink");
    EXPECT_EQ(QUrlQuery(traditional.url).queryItemValue(u"lang"_qs), u"zh-Hant");
    EXPECT_EQ(traditional.thumbnail.scheme(), u"https");
    EXPECT_FALSE(traditional.platform.isEmpty());
}

} // namespace
} // namespace dorvalink::shell
