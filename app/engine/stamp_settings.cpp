/*
 * Turns a stored watermark recipe into the settings the engine stamps with, once for export and
 * once for preview. Both start from the same appearance values, so a preview looks like the
 * export; they differ only in the protection fields set afterwards. A new appearance field belongs
 * in the shared helper, or the two would drift apart.
 */
#include "engine/stamp_settings.h"

namespace dorvalink::engine {
namespace {

// The look of the stamp and the rasterising choice, common to both constructions.
StampSettings appearanceSettings(const data::WatermarkSettings& recipe)
{
    StampSettings settings;
    settings.fontSize = recipe.fontSize;
    settings.opacity = recipe.opacity;
    settings.rotationDegrees = recipe.rotationDegrees;
    settings.color = srgbColorFromRgb(recipe.colorRgb);
    settings.anchor = recipe.anchor;
    settings.textAlignment = recipe.textAlignment;
    settings.offsetX = recipe.offsetX;
    settings.offsetY = recipe.offsetY;
    settings.bold = recipe.bold;
    settings.italic = recipe.italic;
    settings.underline = recipe.underline;
    settings.rasterizePages = recipe.rasterizePages;
    settings.rasterDpi = recipe.rasterDpi;
    return settings;
}

} // namespace

SrgbColor srgbColorFromRgb(std::int64_t colorRgb)
{
    // Each channel is one byte scaled to 0..1, and bits above the lowest 24 are ignored. For
    // example, 0xFF8000 gives red 1.0, green 128/255 (about 0.502) and blue 0.
    return SrgbColor{double((colorRgb >> 16) & 255) / 255.0, double((colorRgb >> 8) & 255) / 255.0,
                     double(colorRgb & 255) / 255.0, 1.0};
}

StampSettings exportStampSettings(const data::WatermarkSettings& recipe, const QString& openPassword)
{
    StampSettings settings = appearanceSettings(recipe);
    settings.protectPdf = recipe.protectPdf;
    settings.allowPrinting = recipe.allowPrinting;
    settings.allowCopying = recipe.allowCopying;
    settings.allowEditing = recipe.allowEditing;
    settings.requireOpenPassword = recipe.requireOpenPassword;
    // Copied even when requireOpenPassword is false, so the flag has to be read along with it.
    settings.openPassword = openPassword;
    return settings;
}

StampSettings previewStampSettings(const data::WatermarkSettings& recipe)
{
    StampSettings settings = appearanceSettings(recipe);
    settings.protectPdf = false;
    settings.allowPrinting = true;
    settings.allowCopying = false;
    settings.allowEditing = false;
    settings.requireOpenPassword = false;
    settings.openPassword = QString();
    return settings;
}

} // namespace dorvalink::engine
