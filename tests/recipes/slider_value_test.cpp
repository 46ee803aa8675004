// What a setting slider row's number field shows and what a typed text stores.
#include "workspace/recipes/slider_value.h"

#include <gtest/gtest.h>

using namespace dorvalink::workspace;

TEST(SliderValue, TheFieldShowsWholeDisplayUnitsRoundedAwayFromZero)
{
    const struct {
        double value, scale;
        const char* shown;
    } cases[] = {
        {40, 1, "40"}, {0.3, 100, "30"}, {-45, 1, "-45"}, {37.6, 1, "38"}, {12.5, 1, "13"},
        {-12.5, 1, "-13"}, {-0.4, 1, "0"}, {0.005, 100, "1"}, {0.05, 100, "5"}, {-0.0, 1, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSliderValue(c.value, c.scale), QString::fromLatin1(c.shown)) << c.value;
}

// A comma counts as a decimal mark like the point, but only one mark is allowed, and a sign only
// in front. ".5" passes without a leading digit.
TEST(SliderValue, TypedTextIsScaledAndClampedOrRefused)
{
    const SliderRange opacity{0.05, 0.9, 100};
    const SliderRange size{10, 100, 1};
    const SliderRange angle{-180, 180, 1};
    const SliderRange offset{-200, 200, 1};
    // Numbers outside the range are clamped rather than refused, even the 23-digit one, which
    // gives the maximum of 100.
    const struct {
        SliderRange range;
        const char* typed;
        std::optional<double> stored;
    } cases[] = {
        {opacity, "45", 0.45},   {opacity, "1", 0.05},    {opacity, "95", 0.9},   {size, "12,5", 12.5},
        {size, "150", 100.0},    {angle, "-200", -180.0}, {offset, "-", std::nullopt},
        {offset, "", std::nullopt}, {offset, "1.2.3", std::nullopt}, {offset, ".5", 0.5},
        {offset, "-3.5", -3.5},  {offset, "--3", std::nullopt}, {offset, "3-", std::nullopt},
        {offset, "1,2,3", std::nullopt}, {size, "99999999999999999999999", 100.0},
    };
    for (const auto& c : cases) {
        const std::optional<double> stored = parseTypedSliderValue(QString::fromUtf8(c.typed), c.range);
        // Stops the test when only one side holds a value, so the comparison below never reads an
        // empty optional.
        ASSERT_EQ(stored.has_value(), c.stored.has_value()) << c.typed;
        if (stored)
            EXPECT_DOUBLE_EQ(*stored, *c.stored) << c.typed;
    }
}

// A filter, not a check: "4e5" loses its e and leaves the digits 45, and the order of the marks is
// not judged.
TEST(SliderValue, TheFieldKeepsOnlyDigitsSignsAndDecimalMarks)
{
    EXPECT_EQ(keepSliderFieldCharacters(QStringLiteral("ab-1 2.3,4e5%")), QStringLiteral("-12.3,45"));
    // Digits of other scripts are no decimal digits here.
    EXPECT_EQ(keepSliderFieldCharacters(QStringLiteral("١٢3")), QStringLiteral("3"));
    EXPECT_EQ(keepSliderFieldCharacters(QStringLiteral("각도")), QString());
}
