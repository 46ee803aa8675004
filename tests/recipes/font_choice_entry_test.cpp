// The font menu's entries: type-ahead and what a file chooser's answer names.
#include "workspace/recipes/font_choice_entry.h"

#include <gtest/gtest.h>

using namespace dorvalink::workspace;

// Rows count from 0 in list order. Both "Alegreya" (row 2) and "arvo" (row 3) begin with an a, so
// "a" and "A" must both give 2, the earlier row.
TEST(FontChoiceEntry, TypeAheadFindsTheFirstLabelIgnoringCase)
{
    const QList<FontChoiceEntry> entries{
        {QStringLiteral("__system__"), QStringLiteral("시스템 기본 글꼴")},
        {QStringLiteral("/f/b.ttf"), QStringLiteral("bitter")},
        {QStringLiteral("/f/A.ttf"), QStringLiteral("Alegreya")},
        {QStringLiteral("/f/a.ttf"), QStringLiteral("arvo")},
        {QStringLiteral("/f/e.ttf"), QStringLiteral("𝐄moji")},
        {QStringLiteral("__file__"), QStringLiteral("다른 글꼴 파일 직접 선택…")},
    };
    // A match takes exactly one typed character: "ar" finds nothing although "arvo" begins with
    // it. "𝐄" is one character stored as two UTF-16 units, so counting QChars would wrongly refuse
    // it. Empty text and a tab find nothing either.
    const struct {
        QString typed;
        std::optional<int> row;
    } cases[] = {
        {QStringLiteral("a"), 2}, {QStringLiteral("A"), 2}, {QStringLiteral("B"), 1}, {QStringLiteral("시"), 0},
        {QStringLiteral("다"), 5}, {QStringLiteral("𝐄"), 4}, {QStringLiteral("z"), std::nullopt},
        {QString(), std::nullopt}, {QStringLiteral("ar"), std::nullopt}, {QStringLiteral("\t"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findFontEntryByFirstCharacter(entries, c.typed), c.row) << c.typed.toStdString();
}

// An answer may be an absolute path or a file URL without a host. URLs are percent-decoded, so %20
// becomes a space, and the scheme's case does not matter.
TEST(FontChoiceEntry, OnlyLocalFilesArePicked)
{
    const struct {
        const char* picked;
        std::optional<QString> path;
    } cases[] = {
        {"/home/u/fonts/Nanum Gothic.ttf", QStringLiteral("/home/u/fonts/Nanum Gothic.ttf")},
        {"file:///home/u/fonts/Nanum%20Gothic.ttf", QStringLiteral("/home/u/fonts/Nanum Gothic.ttf")},
        {"FILE:///tmp/a.otf", QStringLiteral("/tmp/a.otf")},
        {"smb://server/share/a.ttf", std::nullopt},
        {"https://example.com/a.ttf", std::nullopt},
        {"file://server/share/a.ttf", std::nullopt},
        {"", std::nullopt},
        {"relative/a.ttf", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localPathOfPickedFile(QString::fromUtf8(c.picked)), c.path) << c.picked;

    EXPECT_EQ(fontFileDisplayName(QStringLiteral("/usr/share/fonts/NotoSans-Bold.ttf")), QStringLiteral("NotoSans-Bold.ttf"));
    // A backslash separates too, so only what follows the last separator of either kind is shown.
    EXPECT_EQ(fontFileDisplayName(QStringLiteral("/odd\\name.otf")), QStringLiteral("name.otf"));
}
