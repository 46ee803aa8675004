/*
 * Turns command-line arguments into a watermark recipe and its passwords. RecipeOptions starts
 * with protection, permissions and rasterising off, and readRecipeOption applies one option at a
 * time to it. checkRecipeOptions belongs after the last argument, because --allow-print may stand
 * before the --protect it needs. Bad input leaves as an ArgumentError that ends with the usage
 * text.
 */
#include "harness/recipe_options.h"

#include "common/errors.h"

#include <QHash>

namespace dorvalink::tools {
namespace {

using data::WatermarkAnchor;

// Matches the exact spelling, including case; an unknown name gives nullopt, which the caller
// turns into an error.
std::optional<WatermarkAnchor> anchorByName(const QString& name)
{
    static const QHash<QString, WatermarkAnchor> anchors{
        {QStringLiteral("topLeft"), WatermarkAnchor::topLeft},
        {QStringLiteral("topCenter"), WatermarkAnchor::topCenter},
        {QStringLiteral("topRight"), WatermarkAnchor::topRight},
        {QStringLiteral("middleLeft"), WatermarkAnchor::middleLeft},
        {QStringLiteral("center"), WatermarkAnchor::center},
        {QStringLiteral("middleRight"), WatermarkAnchor::middleRight},
        {QStringLiteral("bottomLeft"), WatermarkAnchor::bottomLeft},
        {QStringLiteral("bottomCenter"), WatermarkAnchor::bottomCenter},
        {QStringLiteral("bottomRight"), WatermarkAnchor::bottomRight},
    };
    const auto found = anchors.constFind(name);
    return found == anchors.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace

// The command-line switches can only turn these flags on, so each must start as false for a
// missing switch to mean off. Other fields keep their defaults.
data::WatermarkSettings RecipeOptions::plainRecipe()
{
    data::WatermarkSettings recipe = data::defaultWatermarkSettings();
    recipe.protectPdf = false;
    recipe.allowPrinting = false;
    recipe.allowCopying = false;
    recipe.allowEditing = false;
    recipe.requireOpenPassword = false;
    recipe.rasterizePages = false;
    return recipe;
}

QString recipeOptionsUsage()
{
    return QStringLiteral(
        "         [--source-password P]\n"
        "         [--anchor topLeft|topCenter|topRight|middleLeft|center|middleRight|bottomLeft|bottomCenter|bottomRight]\n"
        "         [--rotation DEG] [--font FILE] [--raster 150|300]\n"
        "         [--protect [--open-password P] [--allow-print] [--allow-copy] [--allow-edit]]");
}

// On return `index` stands on the last argument used, so the caller's loop still has to step on.
// With {"--raster", "300"} and index 0 it ends at 1; a plain flag leaves it unchanged.
bool readRecipeOption(const QStringList& arguments, qsizetype& index, RecipeOptions& options, const QString& usage)
{
    const QString& argument = arguments[index];
    // Throws every time, so the code after a refusal can rely on the check, as `*anchor` does
    // below.
    const auto refuse = [&usage](const QString& problem) { throw ArgumentError(problem + QLatin1Char('\n') + usage); };
    // Takes the next argument whatever it looks like, so a password may begin with dashes.
    const auto value = [&]() -> QString {
        if (index + 1 >= arguments.size())
            refuse(argument + QStringLiteral(" needs a value"));
        return arguments[++index];
    };
    data::WatermarkSettings& recipe = options.recipe;
    if (argument == QLatin1String("--source-password")) {
        options.sourcePassword = value();
    } else if (argument == QLatin1String("--anchor")) {
        const QString name = value();
        const auto anchor = anchorByName(name);
        if (!anchor)
            refuse(QStringLiteral("unknown anchor: ") + name);
        recipe.anchor = *anchor;
    } else if (argument == QLatin1String("--rotation")) {
        bool ok = false;
        recipe.rotationDegrees = value().toDouble(&ok);
        if (!ok || recipe.rotationDegrees < -180 || recipe.rotationDegrees > 180)
            refuse(QStringLiteral("--rotation takes degrees from -180 to 180"));
    } else if (argument == QLatin1String("--font")) {
        recipe.fontPath = value();
    } else if (argument == QLatin1String("--raster")) {
        const QString dpi = value();
        // Compared as text, so "150.0" is refused and the toInt() below cannot fail.
        if (dpi != QLatin1String("150") && dpi != QLatin1String("300"))
            refuse(QStringLiteral("--raster takes 150 or 300"));
        recipe.rasterizePages = true;
        recipe.rasterDpi = dpi.toInt();
    } else if (argument == QLatin1String("--protect")) {
        recipe.protectPdf = true;
    } else if (argument == QLatin1String("--open-password")) {
        options.openPassword = value();
        recipe.requireOpenPassword = true;
    } else if (argument == QLatin1String("--allow-print")) {
        recipe.allowPrinting = true;
    } else if (argument == QLatin1String("--allow-copy")) {
        recipe.allowCopying = true;
    } else if (argument == QLatin1String("--allow-edit")) {
        recipe.allowEditing = true;
    } else {
        // Neither `index` nor the options have changed here, so the caller can try the argument as
        // one of its own.
        return false;
    }
    return true;
}

void checkRecipeOptions(const RecipeOptions& options, const QString& usage)
{
    const data::WatermarkSettings& recipe = options.recipe;
    // --protect alone passes, while --allow-copy without it throws.
    const bool protectionOption =
        recipe.requireOpenPassword || recipe.allowPrinting || recipe.allowCopying || recipe.allowEditing;
    if (protectionOption && !recipe.protectPdf)
        throw ArgumentError(QStringLiteral("--open-password and --allow-* go with --protect\n") + usage);
}

} // namespace dorvalink::tools
