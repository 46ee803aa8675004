/*
 * Checks that text length is counted in code points and that trimming follows Unicode white space.
 */
#include "common/text.h"

#include <gtest/gtest.h>

using namespace dorvalink;

TEST(TextTest, CodePointLengthCountsSurrogatePairsOnce)
{
    struct Case { QString text; qsizetype expected; };
    // QString stores UTF-16, so the emoji case has four units but three code points. Its literal
    // is split because b is a hex digit and would otherwise be read as part of the escape before
    // it.
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("워터마크"), 4},
        {QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), 3},   // emoji outside the BMP
        {QString(QChar(0xD800)), 1},                     // lone surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(codePointLength(c.text), c.expected) << c.text.toStdString();
}

TEST(TextTest, TrimRemovesUnicodeWhiteSpaceOnlyAtTheEnds)
{
    EXPECT_EQ(trimText(QStringLiteral("  name \t\n")), QStringLiteral("name"));
    // The ideographic space, the no-break space and U+FEFF go, while the space inside the name
    // stays.
    EXPECT_EQ(trimText(QString::fromUtf8("\u3000\u00A0이름 가나\uFEFF")), QString::fromUtf8("이름 가나"));
    EXPECT_EQ(trimText(QStringLiteral("   ")), QString());
    EXPECT_EQ(trimText(QStringLiteral("a  b")), QStringLiteral("a  b"));
    // A zero-width space is not white space.
    EXPECT_EQ(trimText(QString::fromUtf8("\u200Bx")), QString::fromUtf8("\u200Bx"));
}
