#pragma once

// The one-line description of a saved recipe in the recipes dialog: font, size, opacity and angle.

#include "data/watermark_settings.h"

#include <QString>

namespace dorvalink::workspace {

// "<font> · <size>pt · <opacity>% · <angle>°", each number whole and rounded half away from zero (never
// "-0"); the system default font goes by `systemFontName`.
QString recipeSubtitle(const data::WatermarkSettings& settings, const QString& systemFontName);

} // namespace dorvalink::workspace
