// The recipes dialog's line under each name.
#include "workspace/recipes/recipe_subtitle.h"

#include <gtest/gtest.h>

using namespace dorvalink;

// The Korean system font name is replaced by the text passed in; other family names appear
// unchanged, a file extension included.
TEST(RecipeSubtitle, NumbersAreWholeAndTheSystemFontIsNamedInTheUiLanguage)
{
    // Halves round away from zero: 12.5 gives 13, 0.125 gives 12.5% and so 13%, -0.5 gives -1. A
    // rotation of -0.4 shows 0° without a minus sign.
    const struct {
        const char16_t* family;
        double size, opacity, rotation;
        const char16_t* expected;
    } cases[] = {
        {u"시스템 기본 글꼴", 40, 0.3, -45, u"System default font · 40pt · 30% · -45°"},
        {u"NotoSans-Bold", 12.5, 0.125, 0.4, u"NotoSans-Bold · 13pt · 13% · 0°"},
        {u"Arial.ttf", 99.49, 0.9, -0.5, u"Arial.ttf · 99pt · 90% · -1°"},
        {u"나눔고딕", 10, 0.05, -0.4, u"나눔고딕 · 10pt · 5% · 0°"},
    };
    for (const auto& c : cases) {
        data::WatermarkSettings settings = data::defaultWatermarkSettings();
        settings.fontFamily = QString::fromUtf16(c.family);
        settings.fontSize = c.size;
        settings.opacity = c.opacity;
        settings.rotationDegrees = c.rotation;
        EXPECT_EQ(workspace::recipeSubtitle(settings, QStringLiteral("System default font")), QString::fromUtf16(c.expected));
    }
}
