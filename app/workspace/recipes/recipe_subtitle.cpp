/*
 * Joins the font name and three numbers, all formatted by formatSliderValue. Opacity is stored as
 * a fraction and passed with a scale of 100, so 0.35 reads as 35%, while size and angle keep a
 * scale of 1.
 */
#include "workspace/recipes/recipe_subtitle.h"

#include "workspace/recipes/slider_value.h"

namespace dorvalink::workspace {

QString recipeSubtitle(const data::WatermarkSettings& settings, const QString& systemFontName)
{
    const QString font = settings.fontFamily == QString::fromUtf16(data::kSystemDefaultFontFamily) ? systemFontName
                                                                                                   : settings.fontFamily;
    return font + QStringLiteral(" · ") + formatSliderValue(settings.fontSize, 1) + QStringLiteral("pt · ")
           + formatSliderValue(settings.opacity, 100) + QStringLiteral("% · ")
           + formatSliderValue(settings.rotationDegrees, 1) + QStringLiteral("°");
}

} // namespace dorvalink::workspace
