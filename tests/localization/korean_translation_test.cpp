#include "localization/korean_translation.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"

#include <gtest/gtest.h>

namespace dorvalink::shell {
namespace {

QLocale localeOf(const char* tag)
{
    return *localeFromTag(QString::fromUtf8(tag));
}

QString en(const QString& text)
{
    return translateKoreanText(localeOf("en"), text);
}

struct TranslationCase {
    const char* tag;
    QString korean;
    QString expected;
};

template <std::size_t N>
void expectTranslations(const TranslationCase (&cases)[N])
{
    for (const TranslationCase& c : cases)
        EXPECT_EQ(translateKoreanText(localeOf(c.tag), c.korean), c.expected) << c.tag << " " << c.korean.toStdString();
}

TEST(KoreanTranslation, KoreanOtherLanguagesAndEmptyTextsComeBackUnchanged)
{
    const QString known = u"중단"_qs;            // an exact key
    const QString composed = u"12개"_qs;         // matched by a pattern
    for (const QLocale& locale : {QLocale(QLocale::Korean), QLocale(QLocale::French)}) {
        EXPECT_EQ(translateKoreanText(locale, known), known);
        EXPECT_EQ(translateKoreanText(locale, composed), composed);
    }
    for (const char* tag : {"en", "zh-Hans", "zh-Hant", "ja"})
        EXPECT_EQ(translateKoreanText(localeOf(tag), QString()), QString()) << tag;
    EXPECT_EQ(en(u"아무 표에도 없는 문장"_qs), u"아무 표에도 없는 문장");
}

TEST(KoreanTranslation, ExactKeysMatchCharacterForCharacter)
{
    EXPECT_EQ(en(u" (가져옴)"_qs), u" (Imported)");
    EXPECT_EQ(en(u"(가져옴)"_qs), u"(가져옴)");
    EXPECT_EQ(en(u"회사명  대표님"_qs), u"Company name, CEO");
    EXPECT_EQ(en(u"회사명 대표님"_qs), u"회사명 대표님");
    EXPECT_EQ(en(u"PDF 만드는 중 "_qs), u"PDF 만드는 중 ");
    EXPECT_EQ(en(u"PDF 만드는 중\n"_qs), u"PDF 만드는 중\n");

    const QString twoBreaks = u"워터마크·그룹·레시피는 이 컴퓨터에 저장됩니다. 로그인만으로 다른 컴퓨터에 복원되지 않습니다.\n\n"_qs;
    EXPECT_TRUE(en(twoBreaks).endsWith(u".\n\n"));
    QString oneBreak = twoBreaks;
    oneBreak.chop(1);
    EXPECT_EQ(en(oneBreak), oneBreak);

    EXPECT_EQ(translateKoreanText(localeOf("zh-Hans"), u"확인"_qs), u"确定");
    EXPECT_EQ(translateKoreanText(localeOf("zh-Hant"), u"확인"_qs), u"確定");
    EXPECT_EQ(translateKoreanText(localeOf("ja"), u"중단"_qs), u"中止");
    EXPECT_EQ(en(u"레시피"_qs), u"Recipe");
}

TEST(KoreanTranslation, ExactTableWinsOverPatternsAndPatternOrderDecides)
{
    // Both texts also fit the generic "… 항목이 없습니다." / "… 목록이 없습니다." patterns.
    EXPECT_EQ(en(u"선택할 항목이 없습니다."_qs), u"There are no items to select.");
    EXPECT_EQ(en(u"프리셋 목록이 없습니다."_qs), u"The recipe list is missing.");
    EXPECT_EQ(en(u"완료 3개 · 실패 1개 · 미생성 0개"_qs), u"Completed 3 · Failed 1 · Not created 0");
}

TEST(KoreanTranslation, PatternsAreAnchoredAtTheVeryEnd)
{
    // "$" would also match before a final line break; the patterns must not.
    EXPECT_EQ(en(u"3초\n"_qs), u"3초\n");
    EXPECT_EQ(en(u"12개 "_qs), u"12개 ");
    EXPECT_EQ(en(u"x12개"_qs), u"x12");
}

TEST(KoreanTranslation, PatternsRebuildMessagesInEveryLanguage)
{
    const TranslationCase cases[] = {
        {"en", u"12개"_qs, u"12"_qs},
        {"zh-Hans", u"12개"_qs, u"12 个"_qs},
        {"zh-Hant", u"12개"_qs, u"12 個"_qs},
        {"ja", u"12개"_qs, u"12件"_qs},
        {"en", u"3초"_qs, u"3 sec"_qs},
        // Lazy groups: the first group takes as little as it can.
        {"en", u"1분 2분 3초"_qs, u"1 min 2분 3 sec"_qs},
        // Placeholders in another order than the groups.
        {"en", u"10개 중 4개를 저장하고 중단했습니다. 생성된 파일과 폴더는 그대로 보존되었습니다."_qs,
         u"Stopped after saving 4 of 10 PDFs. Created files and folders have been kept."_qs},
        {"zh-Hans", u"10개 중 4개를 저장하고 중단했습니다. 생성된 파일과 폴더는 그대로 보존되었습니다."_qs,
         u"已保存 4/10 个 PDF，任务已停止。已创建的文件和文件夹均已保留。"_qs},
        // Two spaces around the middle dot in Korean, one in the translation.
        {"en", u"예상 파일 총 크기: 3 MB  ·  남은 저장 공간: 1 GB"_qs,
         u"Estimated total size: 3 MB · Available storage: 1 GB"_qs},
        {"en", u"예상 파일 총 크기: 3 MB · 남은 저장 공간: 1 GB"_qs, u"예상 파일 총 크기: 3 MB · 남은 저장 공간: 1 GB"_qs},
        // Leading line breaks belong to the pattern.
        {"ja", u"\n2개는 만들지 못했습니다."_qs, u"\n2件は作成できませんでした。"_qs},
        // A group may capture line breaks.
        {"en", u"미리보기를 열지 못했습니다.\n첫 줄\n둘째 줄"_qs, u"Could not open the preview.\n첫 줄\n둘째 줄"_qs},
        {"zh-Hant", u"저장 단계 실패: 디스크 오류"_qs, u"저장 단계 失敗：디스크 오류"_qs},
        // English dates are written with two-digit months and days; the others keep their own form.
        {"en", u"게시일: 2024. 3. 5."_qs, u"Published: 2024-03-05"_qs},
        {"en", u"게시일: 2024. 11. 25."_qs, u"Published: 2024-11-25"_qs},
        {"ja", u"게시일: 2024. 3. 5."_qs, u"公開日：2024年3月5日"_qs},
        {"ja", u"PDF 2개 × 문구 3개 = 결과 6개 / 500"_qs, u"PDF 2件 × テキスト 3件 = 出力 6件 / 500"_qs},
    };
    expectTranslations(cases);
}

TEST(KoreanTranslation, KnownKoreanPartsAreTranslatedAndUserDataIsNot)
{
    const TranslationCase cases[] = {
        {"en", u"원본 PDF 열기 실패: 페이지가 없는 PDF입니다."_qs, u"Opening the source PDF failed: The PDF has no pages."_qs},
        {"ja", u"보안 적용 및 PDF 저장 실패: 워터마크 그리기 실패: 워터마크 문구가 비어 있습니다."_qs,
         u"セキュリティの適用と PDF の保存に失敗しました：透かしの描画に失敗しました：透かし文言が空です。"_qs},
        {"zh-Hans", u"PDF 미리보기 실패: PDF 데이터가 비어 있습니다."_qs, u"PDF 预览 失败：PDF 数据为空。"_qs},
        // A path is the user's own: it stays as written, even where it ends like a count.
        {"zh-Hant", u"원본 PDF 읽기 실패: 파일을 찾을 수 없습니다: /자료/사본 3개"_qs, u"讀取原始 PDF 失敗：找不到檔案：/자료/사본 3개"_qs},
        // The method of an import.
        {"en", u"백업을 병합했습니다. "_qs, u"Backup restored using Merge. "_qs},
        {"ja", u"백업을 전체 교체했습니다. "_qs, u"すべて置き換えでバックアップを復元しました。"_qs},
        // A duration inside a summary line.
        {"en", u"\n소요 시간: 1분 5초"_qs, u"\nTime taken: 1 min 5 sec"_qs},
        // Names are never translated, even when one reads like a known text.
        {"en", u"중단 레시피를 삭제할까요? 현재 화면의 설정값은 유지됩니다."_qs,
         u"Delete the recipe 중단? The settings on the current screen are kept."_qs},
        // The Korean UI shows the composed text as it was written.
        {"ko", u"원본 PDF 열기 실패: 페이지가 없는 PDF입니다."_qs, u"원본 PDF 열기 실패: 페이지가 없는 PDF입니다."_qs},
    };
    expectTranslations(cases);
}

TEST(KoreanTranslation, PlaceholdersAreReplacedOneAfterAnother)
{
    // The first captured part reads "{p1}", so the second replacement also changes it.
    EXPECT_EQ(en(u"{p1} 실패: 원인"_qs), u"원인 failed: 원인");
}

TEST(KoreanTranslation, SavedPdfsMessageUsesTheEnglishSingularForOne)
{
    EXPECT_EQ(en(u"완료된 PDF 1개는 저장됐어요."_qs), u"1 completed PDF was saved.");
    EXPECT_EQ(en(u"완료된 PDF 0개는 저장됐어요."_qs), u"0 completed PDFs were saved.");
    EXPECT_EQ(en(u"완료된 PDF 2개는 저장됐어요."_qs), u"2 completed PDFs were saved.");
    EXPECT_EQ(translateKoreanText(localeOf("ja"), u"완료된 PDF 1개는 저장됐어요."_qs), u"作成済みPDF 1件を保存しました。");
}

TEST(KoreanTranslation, ContextTranslationFollowsTheInstalledLocale)
{
    EXPECT_EQ(translateForContext(u"중단"_qs), u"중단");
    EXPECT_EQ(translateForState(u"중단"_qs), u"중단");

    LocaleController controller;
    ScopedSettingsService<LocaleController> scope(&controller);
    EXPECT_EQ(translateForState(u"중단"_qs), u"중단");
    controller.setLocale(localeOf("en"));
    EXPECT_EQ(translateForState(u"중단"_qs), u"Stop");
    controller.setLocale(localeOf("zh-Hant"));
    EXPECT_EQ(translateForContext(u"3초"_qs), u"3 秒");
    EXPECT_EQ(translateForState(localeOf("ja"), u"중단"_qs), u"中止");
}

} // namespace
} // namespace dorvalink::shell
