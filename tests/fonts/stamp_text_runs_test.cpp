#include "engine/stamp/stamp_text_runs.h"

#include "common/errors.h"
#include "font_fixtures.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

namespace {

FontCoverage coverageOf(QList<Format12Group> groups) { return loadFontCoverage(fontWithCmap({{3, 10, format12Subtable(groups)}})); }

const FontCoverage kLatin = coverageOf({{0x20, 0x7E, 1}});
const FontCoverage kHangulAndEmoji = coverageOf({{0x20, 0x20, 1}, {0xAC00, 0xD7A3, 2}, {0x1F600, 0x1F64F, 20000}});

constexpr auto P = StampFontRole::primary;
constexpr auto F = StampFontRole::fallback;
constexpr auto S = StampFontRole::systemDefault;

} // namespace

TEST(StampTextRunsTest, RunsFollowCoverageAndLineBreaksStayInTheCurrentRun)
{
    struct Case {
        const char* name;
        QString text;
        QList<StampTextRun> runs;
    };
    const Case cases[] = {
        {"one font", QStringLiteral("Top secret"), {{QStringLiteral("Top secret"), P}}},
        {"fallback for what the primary lacks", QStringLiteral("Kim 김철수\nCopy"),
         {{QStringLiteral("Kim "), P}, {QStringLiteral("김철수\n"), F}, {QStringLiteral("Copy"), P}}},
        {"the primary wins where both cover", QStringLiteral("가 가"),
         {{QStringLiteral("가"), F}, {QStringLiteral(" "), P}, {QStringLiteral("가"), F}}},
        {"a surrogate pair is one code point", QStringLiteral("A😀B"),
         {{QStringLiteral("A"), P}, {QStringLiteral("😀"), F}, {QStringLiteral("B"), P}}},
        {"a leading line break has no font yet", QStringLiteral("\nA"), {{QStringLiteral("\n"), S}, {QStringLiteral("A"), P}}},
        {"controls never close a run", QStringLiteral("가\t\u2028나"), {{QStringLiteral("가\t\u2028나"), F}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitStampTextRuns(c.text, kLatin, true, kHangulAndEmoji, true), c.runs) << c.name;
}

TEST(StampTextRunsTest, WithoutFontFilesEverythingIsTheSystemDefault)
{
    const QList<StampTextRun> runs = splitStampTextRuns(QStringLiteral("A 가 😀 \U0010FFFD\n社"), std::nullopt, false, std::nullopt, false);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().role, S);
    EXPECT_TRUE(splitStampTextRuns(QString(), std::nullopt, false, std::nullopt, false).isEmpty());
}

TEST(StampTextRunsTest, ACharacterNoGivenFontCoversFails)
{
    const QString message = QStringLiteral("선택한 글꼴과 대체 글꼴이 워터마크의 일부 문자를 지원하지 않습니다.");
    const auto expectFailure = [&](const std::optional<FontCoverage>& fallback, bool hasFallback) {
        try {
            splitStampTextRuns(QStringLiteral("A 社"), kLatin, true, fallback, hasFallback);
            ADD_FAILURE() << "no failure";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), message);
        }
    };
    expectFailure(std::nullopt, false);
    expectFailure(kHangulAndEmoji, true);
    // A fallback alone (the selected file is gone and its stand-in is the primary) is held to the same rule.
    EXPECT_THROW(splitStampTextRuns(QStringLiteral("社"), std::nullopt, false, kHangulAndEmoji, true), StateError);
}
