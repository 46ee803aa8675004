/*
 * Checks the data behind TranslationTable::instance() and the parser that loads such data. Korean
 * wording is the key: exact rows are looked up character by character, while pattern rules match
 * wording that carries values. The tests walk the table's own key and rule lists where they can,
 * so a new row is covered without a new test. The last one feeds small JSON documents straight to
 * fromJson.
 */
#include "localization/app_localizations.h"
#include "localization/sample_recipients.h"
#include "localization/translation_table.h"

#include "common/errors.h"

#include <QSet>

#include <gtest/gtest.h>

namespace dorvalink::shell {
namespace {

// Korean is not listed because it is the key of each row rather than one of its texts. The loops
// below check only the languages named here.
constexpr std::array kLanguages{TranslationLanguage::English, TranslationLanguage::SimplifiedChinese,
                                TranslationLanguage::TraditionalChinese, TranslationLanguage::Japanese};

const TranslationTable& table()
{
    return TranslationTable::instance();
}

TEST(TranslationData, ExactTableHasEveryRowOnceWithFourTexts)
{
    const QStringList keys = table().exactKeys();
    // A set drops duplicates, so equal sizes prove that no key occurs twice.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    for (const QString& key : keys) {
        const TranslationTexts* texts = table().exact(key);
        ASSERT_NE(texts, nullptr);
        for (TranslationLanguage language : kLanguages)
            EXPECT_FALSE(texts->in(language).trimmed().isEmpty()) << key.toStdString();
    }
}

TEST(TranslationData, KeysKeepTheirExactCharacters)
{
    // These keys hold characters that tidying would easily change: a one-character ellipsis, a
    // real minus sign, a double space, a leading space and line breaks. A changed character makes
    // the lookup miss.
    const QString mustBeKeys[] = {
        u"중단하는 중…"_qs,                                                        // U+2026
        u"선택한 위치 기준 · X: 오른쪽 + / 왼쪽 − · Y: 아래 + / 위 − · 단위 pt"_qs,  // U+2212
        u"한 작업에서 생성할 PDF는 최대 500개입니다(PDF 수 × 선택한 워터마크 문구 수)."_qs,
        u"회사명  대표님"_qs,
        u" (가져옴)"_qs,
        u"워터마크·그룹·레시피는 이 컴퓨터에 저장됩니다. 로그인만으로 다른 컴퓨터에 복원되지 않습니다.\n\n"_qs,
        u"비어 있습니다.\n연락처 또는 그룹을 여기에 놓으세요."_qs,
        u"Ctrl·Shift 다중 선택 · 우클릭으로 그룹에 추가"_qs, // Linux names no Command key
    };
    for (const QString& key : mustBeKeys)
        EXPECT_NE(table().exact(key), nullptr) << key.toStdString();
    // Near misses of the keys above, such as three dots for the ellipsis or one space for two.
    // They must find nothing, which shows that the lookup does not normalise its input.
    for (const QString& notKey : {u"중단하는 중..."_qs, u"회사명 대표님"_qs, u"(가져옴)"_qs,
                                  u"⌘/Ctrl·Shift 다중 선택 · 우클릭으로 그룹에 추가"_qs})
        EXPECT_EQ(table().exact(notKey), nullptr) << notKey.toStdString();
}

TEST(TranslationData, NoTextNamesTheCommandKeyLinuxHasNot)
{
    for (const QString& key : table().exactKeys()) {
        EXPECT_FALSE(key.contains(u'⌘')) << key.toStdString();
        for (TranslationLanguage language : kLanguages)
            EXPECT_FALSE(table().exact(key)->in(language).contains(u'⌘')) << key.toStdString();
    }
}

TEST(TranslationData, CatalogueConstantsAreExactRowsExceptTheEnglishRecipesLabel)
{
    // Differences are gathered as key/language and compared as a whole set, so an unexpected
    // difference fails and so does the loss of the expected one.
    QSet<QString> differing;
    for (const QString& key : AppLocalizations::constantMessageKeys()) {
        const TranslationTexts* row = table().exact(key);
        ASSERT_NE(row, nullptr) << key.toStdString();
        for (TranslationLanguage language : kLanguages) {
            if (table().catalogueText(key, language) != row->in(language))
                differing.insert(key + u'/' + QString::fromLatin1(translationLanguageKey(language)));
        }
    }
    EXPECT_EQ(differing, (QSet<QString>{u"레시피/en"_qs}));
}

// Turns each rule's Korean template into a sample message and matches it against the rule's own
// pattern and all earlier ones. Placeholders count from 0 and regex groups from 1: with two
// groups, {p0} becomes 7 and {p1} becomes 8, so group 1 must capture 7 and group 2 must capture 8.
// Distinct numbers expose swapped groups.
TEST(TranslationData, EveryPatternRecognisesItsOwnKoreanWordingFirst)
{
    const auto& rules = table().rules();
    for (std::size_t index = 0; index < rules.size(); ++index) {
        const TranslationRule& rule = rules[index];
        const int groups = rule.pattern.captureCount();
        QString sample = rule.koreanTemplate;
        for (int group = 0; group < groups; ++group)
            sample.replace(QStringLiteral("{p%1}").arg(group), QStringLiteral("%1").arg(group + 7));

        const QRegularExpressionMatch own = rule.pattern.match(sample);
        ASSERT_TRUE(own.hasMatch()) << "row " << index + 1;
        for (int group = 1; group <= groups; ++group)
            EXPECT_EQ(own.captured(group), QString::number(group + 6)) << "row " << index + 1;
        // An earlier pattern that also matches would take the message from this rule when the
        // rules are tried in order.
        for (std::size_t earlier = 0; earlier < index; ++earlier)
            EXPECT_FALSE(rules[earlier].pattern.match(sample).hasMatch())
                << "row " << earlier + 1 << " shadows row " << index + 1;

        for (TranslationLanguage language : kLanguages) {
            const QString& target = rule.templates.in(language);
            // A placeholder without a group could never be filled. With two groups, {p2} and {p3}
            // must not appear in the target text.
            for (int unused = groups; unused < 4; ++unused)
                EXPECT_FALSE(target.contains(QStringLiteral("{p%1}").arg(unused))) << "row " << index + 1;
        }
    }
}

TEST(TranslationData, EveryParameterisedMessageHasItsRule)
{
    for (const QString& name : AppLocalizations::parameterisedMessageNames())
        EXPECT_NE(table().ruleForMessage(name), nullptr) << name.toStdString();
}

TEST(TranslationData, SampleRecipientsAreTranslatedRows)
{
    const QStringList korean = sampleRecipientNames(u"ko"_qs);
    ASSERT_EQ(korean.size(), 3);
    for (const QString& name : korean)
        EXPECT_NE(table().exact(name), nullptr) << name.toStdString();
    // A tag without its own names falls back to the Korean ones.
    EXPECT_EQ(sampleRecipientNames(u"fr"_qs), korean);
    for (const char* tag : {"en", "zh-Hans", "zh-Hant", "ja"}) {
        const QStringList names = sampleRecipientNames(QString::fromLatin1(tag));
        ASSERT_EQ(names.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(names[i], korean[i]) << tag;
    }
}

TEST(TranslationData, MalformedDataIsRefused)
{
    const QByteArray good = R"({"exact":[{"ko":"가","en":"A","zhHans":"甲","zhHant":"甲","ja":"ア"}],
        "catalogueDifferences":[],"patterns":[]})";
    // The control case: the same row shape loads, so the documents below fail for their own
    // defect.
    EXPECT_EQ(TranslationTable::fromJson(good).exactCount(), 1);

    // In order: a repeated key, an empty text, a missing language, a difference for a key with no
    // exact row, a pattern that does not compile, a capture index past the only group, an index
    // given as a string, a wrong type for the exact list, and broken JSON.
    const QByteArray bad[] = {
        R"({"exact":[{"ko":"가","en":"A","zhHans":"甲","zhHant":"甲","ja":"ア"},
                     {"ko":"가","en":"B","zhHans":"乙","zhHant":"乙","ja":"イ"}],"catalogueDifferences":[],"patterns":[]})",
        R"({"exact":[{"ko":"가","en":"","zhHans":"甲","zhHant":"甲","ja":"ア"}],"catalogueDifferences":[],"patterns":[]})",
        R"({"exact":[{"ko":"가","en":"A","zhHans":"甲","ja":"ア"}],"catalogueDifferences":[],"patterns":[]})",
        R"({"exact":[],"catalogueDifferences":[{"ko":"없음","en":"x"}],"patterns":[]})",
        R"({"exact":[],"catalogueDifferences":[],"patterns":[{"pattern":"^(\\z","ko":"가","en":"A","zhHans":"甲","zhHant":"甲","ja":"ア"}]})",
        R"({"exact":[],"catalogueDifferences":[],"patterns":[{"pattern":"^(\\d)가\\z","ko":"{p0}가","en":"A","zhHans":"甲","zhHant":"甲","ja":"ア","translatedCaptures":[1]}]})",
        R"({"exact":[],"catalogueDifferences":[],"patterns":[{"pattern":"^(\\d)가\\z","ko":"{p0}가","en":"A","zhHans":"甲","zhHant":"甲","ja":"ア","translatedCaptures":["0"]}]})",
        R"({"exact":{}})",
        R"([1,2)",
    };
    for (const QByteArray& data : bad)
        EXPECT_THROW(TranslationTable::fromJson(data), FormatError) << data.toStdString();
}

} // namespace
} // namespace dorvalink::shell
