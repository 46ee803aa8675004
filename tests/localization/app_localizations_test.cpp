/*
 * Checks how a catalogue is chosen and what wording it returns. A locale leads to a catalogue
 * through catalogueForLocale, which throws when there is none, while appLocalizationsOf takes the
 * locale from the installed LocaleController. The wording tests skip both and build catalogues
 * straight from a Variant, so they depend on no installed service. Expected texts are compared in
 * full, which makes spaces, punctuation and line breaks part of what is fixed.
 */
#include "localization/app_localizations.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"

#include "common/errors.h"

#include <gtest/gtest.h>

namespace dorvalink::shell {
namespace {

using Variant = AppLocalizations::Variant;

// Region does not matter for English: en_GB and en_US share "en". For Chinese the script decides,
// so Simplified Han in Singapore gives "zh" and Traditional Han in Hong Kong gives "zh_Hant".
TEST(AppLocalizations, CatalogueIsChosenByLanguageAndChineseScript)
{
    struct Case {
        QLocale locale;
        const char* catalogueLocale;
    };
    const Case cases[] = {
        {QLocale(QStringLiteral("en_GB")), "en"},
        {QLocale(QStringLiteral("en_US")), "en"},
        {QLocale(QLocale::Korean), "ko"},
        {QLocale(QLocale::Japanese), "ja"},
        {QLocale(QLocale::Chinese), "zh"},
        {QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::Singapore), "zh"},
        {QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::AnyTerritory), "zh_Hant"},
        {QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong), "zh_Hant"},
    };
    // QLocale::name() leaves out the script, so a failing Chinese row is identified by language
    // and territory only.
    for (const Case& c : cases)
        EXPECT_EQ(catalogueForLocale(c.locale).catalogueLocale(), QString::fromUtf8(c.catalogueLocale))
            << c.locale.name().toStdString();
}

// supports() answers with a bool, while catalogueForLocale() throws for the same kind of locale.
TEST(AppLocalizations, UnsupportedLocaleIsRefusedWithTheGeneratorMessage)
{
    EXPECT_FALSE(AppLocalizations::supports(QLocale(QLocale::French)));
    EXPECT_TRUE(AppLocalizations::supports(QLocale(QStringLiteral("zh_TW"))));
    try {
        catalogueForLocale(QLocale(QStringLiteral("fr_FR")));
        // Reached only when nothing was thrown; without it a missing exception would let the test
        // pass.
        FAIL() << "French has no catalogue";
    } catch (const ArgumentError& error) {
        // Only the start of the message is fixed. The locale appears with its script,
        // "fr_Latn_FR", although the request was "fr_FR".
        EXPECT_TRUE(error.message().startsWith(
            u"AppLocalizations.delegate failed to load unsupported locale \"fr_Latn_FR\". "
            "This is likely an issue with the localizations generation tool."))
            << error.what();
    }
}

TEST(AppLocalizations, WithoutALocaleScopeTheCatalogueIsKorean)
{
    EXPECT_EQ(appLocalizationsOf().catalogueLocale(), u"ko");
    EXPECT_EQ(appLocalizationsOf().cancelButton(), u"취소");

    // The controller is declared before the scope that points to it, so it is destroyed after the
    // scope. The locale is set after installation and still takes effect, because the lookup
    // happens on each call.
    LocaleController controller;
    ScopedSettingsService<LocaleController> scope(&controller);
    controller.setLocale(QLocale(QLocale::Japanese));
    EXPECT_EQ(appLocalizationsOf().cancelButton(), u"キャンセル");
}

TEST(AppLocalizations, ParameterisedMessagesInFiveLanguages)
{
    const AppLocalizations ko(Variant::Korean), en(Variant::English), ja(Variant::Japanese),
        hans(Variant::Chinese), hant(Variant::TraditionalChinese);

    // The arguments are PDFs, texts and outputs, in that order; the 500 belongs to the wording.
    // Each catalogue places the counts and counters by its own grammar.
    EXPECT_EQ(ko.exportPlanSummary(2, 3, 6), u"PDF 2개 × 문구 3개 = 결과 6개 / 500");
    EXPECT_EQ(en.exportPlanSummary(2, 3, 6), u"PDFs: 2 × Texts: 3 = Outputs: 6 / 500");
    EXPECT_EQ(hant.exportPlanSummary(2, 3, 6), u"2 個 PDF × 3 條文字 = 6 個結果 / 500");
    EXPECT_EQ(hans.exportCountsSummary(1, 2, 3), u"完成 1 个 · 失败 2 个 · 未生成 3 个");
    EXPECT_EQ(ja.workloadSummary(12, 210, 297, u"画像化"_qs), u"合計12ページ · 最大の元ページ 210×297mm · 画像化");
    // A no-break space (U+00A0) joins each label to its count; an ordinary space there would fail
    // the comparison.
    EXPECT_EQ(ko.importConflictSummary(1, 2, 3, 4), u"완전 중복\u00a01 · ID 충돌\u00a02 · 문구 중복 가능\u00a03 · 레시피 이름 충돌\u00a04");
    // The leading space and dot belong to the message, so it can be appended directly to other
    // text.
    EXPECT_EQ(en.processedCountSuffix(3, 10), u" · Processed 3/10");
    EXPECT_EQ(hans.pageLimitExceededLabel(7), u"第7页超出处理上限");

    // No digit grouping, whatever the size.
    EXPECT_EQ(en.savedProgressLabel(50, 12345, 24690), u"50% · Saved 12345/24690");
    EXPECT_EQ(ko.elapsedSecondsLabel(100000), u"경과 100000초");

    // Text arguments go in as they are, even when they look like a placeholder.
    EXPECT_EQ(en.currentVersionLabel(u"{p1} 1.2.0"_qs), u"Current version: {p1} 1.2.0");
}

TEST(AppLocalizations, EnglishCompletedPdfsMessageHasTwoPluralForms)
{
    const AppLocalizations en(Variant::English);
    EXPECT_EQ(en.completedPdfsSavedMessage(1), u"1 completed PDF was saved.");
    // Only 1 takes the singular; zero counts as plural.
    EXPECT_EQ(en.completedPdfsSavedMessage(0), u"0 completed PDFs were saved.");
    EXPECT_EQ(en.completedPdfsSavedMessage(2), u"2 completed PDFs were saved.");
    EXPECT_EQ(AppLocalizations(Variant::Korean).completedPdfsSavedMessage(3), u"완료된 PDF 3개는 저장됐어요.");
    EXPECT_EQ(AppLocalizations(Variant::Chinese).completedPdfsSavedMessage(1), u"已保存1个完成的PDF。");

    // The singular follows the first argument only; several counts get wording that fits any of them.
    EXPECT_EQ(en.workloadSummary(1, 210, 297, u"150 DPI"_qs), u"1 page · Largest source 210×297 mm · 150 DPI");
    EXPECT_EQ(en.workloadSummary(2, 210, 297, u"150 DPI"_qs), u"2 pages · Largest source 210×297 mm · 150 DPI");
    EXPECT_EQ(en.exportPlanSummary(1, 1, 1), u"PDFs: 1 × Texts: 1 = Outputs: 1 / 500");
    EXPECT_EQ(en.rasterizedPagesLabel(1, 1), u"Rasterized pages: 1 / 1");
}

TEST(AppLocalizations, ConstantMessagesKeepTheirCatalogueWording)
{
    const AppLocalizations en(Variant::English), hans(Variant::Chinese), hant(Variant::TraditionalChinese);
    EXPECT_EQ(en.recipesLabel(), u"Recipes");
    // The two Chinese catalogues differ in vocabulary as well as script, for example 文件 against
    // 檔案, so converting characters would not turn one into the other.
    EXPECT_EQ(hans.unencryptedWarning(), u"警告：任何拥有文件的人都能读取水印信息。");
    EXPECT_EQ(hant.unencryptedWarning(), u"警告：任何擁有檔案的人都能讀取浮水印資訊。");
    EXPECT_EQ(en.signUpTab(), u"Sign up");
    // The Japanese tab and button have different wording, so the two messages cannot share one
    // entry.
    EXPECT_EQ(AppLocalizations(Variant::Japanese).signUpTab(), u"新規登録");
    EXPECT_EQ(AppLocalizations(Variant::Japanese).signUpButton(), u"登録する");
    EXPECT_EQ(hant.koreanLanguageName(), u"한국어");
    EXPECT_EQ(AppLocalizations(Variant::Korean).appName(), u"dorvalink");
    EXPECT_EQ(en.signUpDescription(), u"Sign up with your email and password.\nEmail verification is required once.");
}

} // namespace
} // namespace dorvalink::shell
