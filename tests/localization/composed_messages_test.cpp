/*
 * Checks the translation of Korean messages that are assembled at run time from counts, file names
 * and nested causes. Each test builds the finished Korean text first and then passes it to
 * translateKoreanText, so the translator has to recognise the sentence with its values already
 * filled in. One test fixes the exact English wording for singular and plural. The other combines
 * failure stages, causes and reporting sentences, and only requires that no Korean letter is left
 * in the result.
 */
#include "localization/korean_translation.h"
#include "localization/language_tags.h"

#include "engine/pdf_errors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace dorvalink::shell {
namespace {

// Korean is left out because its texts are meant to stay Korean.
const char* const kTranslatedTags[] = {"en", "zh-Hans", "zh-Hant", "ja"};

// The result of localeFromTag is dereferenced without a check, so the tag must be one it knows.
QString translated(const char* tag, const QString& korean)
{
    return translateKoreanText(*localeFromTag(QString::fromUtf8(tag)), korean);
}

// Covers Hangul syllables (AC00 to D7A3), conjoining letters (1100 to 11FF) and compatibility
// letters (3130 to 318F). All of them fit in one UTF-16 unit, so testing unit by unit misses none
// of these ranges.
bool containsHangul(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F);
    });
}

// The template is taken by value because replace() changes the string in place. Every "{n}" gets
// the same number: "{n}개 중 {n}개" with 2 becomes "2개 중 2개".
QString withCount(QString koreanTemplate, int count)
{
    return koreanTemplate.replace(u"{n}"_qs, QString::number(count));
}

TEST(ComposedMessages, EnglishCountsAgreeWithOneAndWithTwo)
{
    // Each composed message that carries a count, filled with 1 and with 2 ("{n}" stands for every count).
    struct Case {
        // The Korean text is a template, while the two English texts are complete results for the
        // counts 1 and 2.
        QString korean;
        QString one;
        QString two;
    };
    // Agreement can reach past the noun: "1 output exceeds" becomes "2 outputs exceed", and "It
    // will be checked" becomes "They will be checked". Messages with several counts mostly use a
    // label and a number instead, as in "PDFs: 1". The sentence about files already saved has two
    // translations: it agrees with its count when it stands alone after a line break, but reads
    // "Files already saved (1)" inside the failure report. Leading line breaks are part of the
    // text and must be kept.
    const Case cases[] = {
        {u"예상 결과 {n}개가 작업당 최대 500개를 초과합니다. PDF 또는 워터마크 선택을 줄여 여러 작업으로 나눠주세요. 선택한 항목은 유지됩니다."_qs,
         u"The expected 1 output exceeds the maximum of 500 per export. Select fewer PDFs or watermarks and split them into multiple exports. Your selection is retained."_qs,
         u"The expected 2 outputs exceed the maximum of 500 per export. Select fewer PDFs or watermarks and split them into multiple exports. Your selection is retained."_qs},
        {u"선택한 그룹 {n}개를 삭제할까요?\n워터마크 문구는 유지됩니다. 하위 그룹도 삭제되지 않습니다."_qs,
         u"Delete 1 selected group?\nThe watermark text is kept. Subgroups are not deleted."_qs,
         u"Delete 2 selected groups?\nThe watermark text is kept. Subgroups are not deleted."_qs},
        {u"선택한 항목 {n}개를 이 그룹에서 제외할까요?\n워터마크 문구와 다른 그룹 소속은 유지됩니다."_qs,
         u"Remove 1 selected item from this group?\nThe watermark text and other group memberships are kept."_qs,
         u"Remove 2 selected items from this group?\nThe watermark text and other group memberships are kept."_qs},
        {u"선택한 문구 {n}개를 라이브러리·모든 그룹·이번 작업에서 영구 삭제합니다. 계속할까요?"_qs,
         u"1 selected text will be permanently deleted from the library, all groups and this task. Continue?"_qs,
         u"2 selected texts will be permanently deleted from the library, all groups and this task. Continue?"_qs},
        {u"{n}개 중 {n}개를 저장하고 중단했습니다. 생성된 파일과 폴더는 그대로 보존되었습니다."_qs,
         u"Stopped after saving 1 of 1 PDF. Created files and folders have been kept."_qs,
         u"Stopped after saving 2 of 2 PDFs. Created files and folders have been kept."_qs},
        {u"이 기기에서 찾지 못한 글꼴 {n}개를 시스템 기본 글꼴로 바꾸었습니다."_qs,
         u"Replaced 1 font not found on this device with the system default font."_qs,
         u"Replaced 2 fonts not found on this device with the system default font."_qs},
        {u"PDF {n}개 × 워터마크 {n}개 = 결과 {n}개 / 최대 500개"_qs,
         u"PDFs: 1 × Watermarks: 1 = Outputs: 1 / maximum 500"_qs,
         u"PDFs: 2 × Watermarks: 2 = Outputs: 2 / maximum 500"_qs},
        {u"완료 여부 확인 대기 {n}개 · 다음 실행에서 확인해요."_qs,
         u"1 awaiting a completion check · It will be checked on the next run."_qs,
         u"2 awaiting completion checks · They will be checked on the next run."_qs},
        {u"{n}개를 추가했습니다. 중복 문구는 한 번만 포함됩니다."_qs,
         u"Added 1. Duplicate texts are included only once."_qs,
         u"Added 2. Duplicate texts are included only once."_qs},
        {u"{n}개의 PDF를 워터마크별 폴더에 저장했습니다."_qs,
         u"Saved 1 PDF into a folder per watermark."_qs,
         u"Saved 2 PDFs into a folder per watermark."_qs},
        {u"PDF {n}개 × 문구 {n}개 = 결과 {n}개 / 500"_qs,
         u"PDFs: 1 × Texts: 1 = Outputs: 1 / 500"_qs,
         u"PDFs: 2 × Texts: 2 = Outputs: 2 / 500"_qs},
        {u"PDF {n}개 × 워터마크 {n}개 = 결과 {n}개"_qs,
         u"PDFs: 1 × Watermarks: 1 = Outputs: 1"_qs,
         u"PDFs: 2 × Watermarks: 2 = Outputs: 2"_qs},
        {u"\n이미 저장된 {n}개 파일은 유지됩니다."_qs,
         u"\n1 file already saved will be kept."_qs,
         u"\n2 files already saved will be kept."_qs},
        {u"총 {n}페이지 · 최대 원본 210×297mm · 150 DPI"_qs,
         u"1 page · Largest source 210×297 mm · 150 DPI"_qs,
         u"2 pages · Largest source 210×297 mm · 150 DPI"_qs},
        {u"PDF를 만들지 못했습니다\n이미 저장된 {n}개 파일은 유지됩니다."_qs,
         u"Could not create PDFs\nFiles already saved (1) will be kept."_qs,
         u"Could not create PDFs\nFiles already saved (2) will be kept."_qs},
        {u"충돌 사본 {n}개, 이름 변경 {n}개."_qs,
         u"Conflict copies: 1, renamed: 1."_qs,
         u"Conflict copies: 2, renamed: 2."_qs},
        {u"이미지화 완료 {n} / {n}페이지"_qs,
         u"Rasterized pages: 1 / 1"_qs,
         u"Rasterized pages: 2 / 2"_qs},
        {u"\n{n}개는 만들지 못했습니다."_qs,
         u"\n1 could not be created."_qs,
         u"\n2 could not be created."_qs},
        {u"PDF {n}개 만들기"_qs, u"Create 1 PDF"_qs, u"Create 2 PDFs"_qs},
        {u"{n}개 항목"_qs, u"1 item"_qs, u"2 items"_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translated("en", withCount(c.korean, 1)), c.one);
        EXPECT_EQ(translated("en", withCount(c.korean, 2)), c.two);
    }
    // Only exactly "1" is singular.
    EXPECT_EQ(translated("en", u"PDF 11개 만들기"_qs), u"Create 11 PDFs");
    // Zero takes the plural.
    EXPECT_EQ(translated("en", u"PDF 0개 만들기"_qs), u"Create 0 PDFs");
}

// Each stage is checked in 160 combinations: 5 causes, 2 messages, 4 reports and 4 languages. The
// sample paths and file names hold no Hangul, so any that remains comes from a sentence or part
// that was not translated.
TEST(ComposedMessages, StageFailuresCarryNoKoreanOutsideKorean)
{
    // Every stage with every kind of cause: an engine's own message, the fixed Korean causes, and the
    // failure of another stage wrapped inside; alone and inside the sentences that report it.
    const QString causes[] = {
        u"Qt PDF could not open a.pdf (error 2)"_qs,
        u"워터마크 문구가 비어 있습니다."_qs,
        u"파일을 찾을 수 없습니다: /tmp/a.pdf"_qs,
        u"페이지가 없는 PDF입니다."_qs,
        u"PDF 데이터가 비어 있습니다."_qs,
    };
    // The bare "%1" checks the failure message alone; the others place it after a sentence of
    // their own, once after a line break.
    const QString reports[] = {
        u"%1"_qs,
        u"PDF를 만드는 중 문제가 생겼습니다: %1"_qs,
        u"a.pdf 파일을 열 수 없습니다: %1"_qs,
        u"미리보기를 열지 못했습니다.\n%1"_qs,
    };
    // The stages come from the engine's own list, so a stage added there is checked here without a
    // change, and fails if its label has no translation.
    for (const QString& label : engine::pdf_stage::all) {
        for (const QString& cause : causes) {
            const engine::PdfStageException failure(label, cause);
            // make_exception_ptr stores a copy of the failure, which gives the outer stage a cause
            // without a throw and catch. The translator then meets one stage failure inside
            // another.
            const engine::PdfStageException wrapped(engine::pdf_stage::secureAndSave, std::make_exception_ptr(failure));
            for (const QString& message : {failure.message(), wrapped.message()}) {
                for (const QString& report : reports) {
                    const QString korean = report.arg(message);
                    for (const char* tag : kTranslatedTags) {
                        const QString text = translated(tag, korean);
                        // Partial translation fails too: a pattern that handles the outer sentence
                        // but copies a Korean cause unchanged leaves Hangul behind. The tag and
                        // the text are printed because the loops would not otherwise show which
                        // combination failed.
                        EXPECT_FALSE(containsHangul(text)) << tag << ": " << text.toStdString();
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace dorvalink::shell
