/*
 * Checks parseJson and dumpJson against each other, the member lookup on missing or wrong values,
 * and the text forms of the error classes.
 */
#include "common/errors.h"
#include "common/json.h"

#include <gtest/gtest.h>

using namespace dorvalink;

TEST(JsonTest, KeepsKeyOrderAndTellsIntegersFromReals)
{
    const Json value = parseJson(QByteArray(R"({"z":1,"a":1.0,"m":"워"})"));
    EXPECT_TRUE(value["z"].is_number_integer());
    // 1.0 stays a real although it equals a whole number, and the dump must write it back as 1.0,
    // not 1.
    EXPECT_TRUE(value["a"].is_number_float());
    EXPECT_EQ(dumpJson(value), QString::fromUtf8(R"({"z":1,"a":1.0,"m":"워"})"));
}

TEST(JsonTest, MalformedOrTooDeepInputIsAFormatError)
{
    EXPECT_THROW(parseJson(QByteArray("{\"a\":")), FormatError);
    EXPECT_THROW(parseJson(QByteArray("\xFF\xFE")), FormatError);
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_THROW(parseJson(deep), FormatError);
    // The limit is inclusive: exactly kMaxJsonDepth nested arrays still parse, and one more pair
    // of brackets around them is refused.
    const QByteArray fine = QByteArray(kMaxJsonDepth, '[') + QByteArray(kMaxJsonDepth, ']');
    EXPECT_NO_THROW(parseJson(fine));
    EXPECT_THROW(parseJson("[" + fine + "]"), FormatError);
    // Brackets inside texts, escaped quotes included, are no nesting.
    const QByteArray quoted = "{\"a\":\"\\\"" + QByteArray(1000, '[') + "\"}";
    // One decoded quote plus 1000 brackets makes 1001 characters.
    EXPECT_EQ(parseJson(quoted)["a"].get<std::string>().size(), 1001u);
}

TEST(JsonTest, MemberLookupToleratesNonObjects)
{
    const Json value = parseJson(QByteArray(R"({"a":null})"));
    EXPECT_TRUE(isAbsentOrNull(jsonMember(value, "a")));
    EXPECT_TRUE(isAbsentOrNull(jsonMember(value, "b")));
    EXPECT_EQ(jsonMember(Json::array(), "a"), nullptr);
}

TEST(ErrorsTest, TextFormsAreStable)
{
    EXPECT_EQ(FormatError(QStringLiteral("x")).textForm(), QStringLiteral("FormatException: x"));
    EXPECT_EQ(StateError(QStringLiteral("x")).textForm(), QStringLiteral("Bad state: x"));
    EXPECT_EQ(ArgumentError(QStringLiteral("x")).textForm(), QStringLiteral("Invalid argument(s): x"));
    EXPECT_EQ(FormatError(QStringLiteral("워")).message(), QStringLiteral("워"));
    // what() gives the message as UTF-8, without the prefix that textForm() adds.
    EXPECT_STREQ(StateError(QStringLiteral("워")).what(), "워");
}
