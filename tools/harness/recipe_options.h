#pragma once

// The recipe and password options the command-line harnesses share (./dev stamp, ./dev export).

#include "data/watermark_settings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::tools {

struct RecipeOptions {
    data::WatermarkSettings recipe = plainRecipe();
    QString openPassword;
    std::optional<QString> sourcePassword;

    // The default settings with nothing switched on: no rasterising, no protection, no permissions.
    static data::WatermarkSettings plainRecipe();
};

// Reads the recipe or password option at arguments[index] and its value, moving `index` past them.
// False when the argument is none of them; an ArgumentError (with `usage` appended) for a bad value.
bool readRecipeOption(const QStringList& arguments, qsizetype& index, RecipeOptions& options, const QString& usage);

// Protection options go with --protect; an ArgumentError otherwise.
void checkRecipeOptions(const RecipeOptions& options, const QString& usage);

// The options' lines for a usage text.
QString recipeOptionsUsage();

} // namespace dorvalink::tools
