#include "stamp_arguments.h"

#include "common/errors.h"

#include <QHash>

namespace dorvalink::tools {
namespace {

using data::WatermarkAnchor;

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

[[noreturn]] void refuse(const QString& problem) { throw ArgumentError(problem + QStringLiteral("\n") + stampUsage()); }

} // namespace

QString stampUsage()
{
    return QStringLiteral(
        "usage: dorvalink_stamp IN.pdf OUT.pdf --text TEXT [--source-password P]\n"
        "         [--anchor topLeft|topCenter|topRight|middleLeft|center|middleRight|bottomLeft|bottomCenter|bottomRight]\n"
        "         [--rotation DEG] [--font FILE] [--raster 150|300]\n"
        "         [--protect [--open-password P] [--allow-print] [--allow-copy] [--allow-edit]] [--stages]\n"
        "         [--probe-stalls]");
}

StampArguments parseStampArguments(const QStringList& arguments)
{
    StampArguments parsed;
    parsed.recipe = data::defaultWatermarkSettings();
    parsed.recipe.protectPdf = false;
    parsed.recipe.allowPrinting = false;
    parsed.recipe.allowCopying = false;
    parsed.recipe.allowEditing = false;
    parsed.recipe.requireOpenPassword = false;
    parsed.recipe.rasterizePages = false;
    bool textGiven = false;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                refuse(argument + QStringLiteral(" needs a value"));
            return arguments[++i];
        };
        if (argument == QLatin1String("--text")) {
            parsed.text = value();
            textGiven = true;
        } else if (argument == QLatin1String("--source-password")) {
            parsed.sourcePassword = value();
        } else if (argument == QLatin1String("--anchor")) {
            const QString name = value();
            const auto anchor = anchorByName(name);
            if (!anchor)
                refuse(QStringLiteral("unknown anchor: ") + name);
            parsed.recipe.anchor = *anchor;
        } else if (argument == QLatin1String("--rotation")) {
            bool ok = false;
            parsed.recipe.rotationDegrees = value().toDouble(&ok);
            if (!ok || parsed.recipe.rotationDegrees < -180 || parsed.recipe.rotationDegrees > 180)
                refuse(QStringLiteral("--rotation takes degrees from -180 to 180"));
        } else if (argument == QLatin1String("--font")) {
            parsed.recipe.fontPath = value();
        } else if (argument == QLatin1String("--raster")) {
            const QString dpi = value();
            if (dpi != QLatin1String("150") && dpi != QLatin1String("300"))
                refuse(QStringLiteral("--raster takes 150 or 300"));
            parsed.recipe.rasterizePages = true;
            parsed.recipe.rasterDpi = dpi.toInt();
        } else if (argument == QLatin1String("--protect")) {
            parsed.recipe.protectPdf = true;
        } else if (argument == QLatin1String("--open-password")) {
            parsed.openPassword = value();
            parsed.recipe.requireOpenPassword = true;
        } else if (argument == QLatin1String("--allow-print")) {
            parsed.recipe.allowPrinting = true;
        } else if (argument == QLatin1String("--allow-copy")) {
            parsed.recipe.allowCopying = true;
        } else if (argument == QLatin1String("--allow-edit")) {
            parsed.recipe.allowEditing = true;
        } else if (argument == QLatin1String("--stages")) {
            parsed.printStages = true;
        } else if (argument == QLatin1String("--probe-stalls")) {
            parsed.probeStalls = true;
        } else if (argument.startsWith(QLatin1String("--"))) {
            refuse(QStringLiteral("unknown option: ") + argument);
        } else {
            positional.append(argument);
        }
    }
    if (positional.size() != 2)
        refuse(QStringLiteral("give one input and one output file"));
    if (!textGiven)
        refuse(QStringLiteral("--text is required"));
    const bool protectionOption = parsed.recipe.requireOpenPassword || parsed.recipe.allowPrinting ||
                                  parsed.recipe.allowCopying || parsed.recipe.allowEditing;
    if (protectionOption && !parsed.recipe.protectPdf)
        refuse(QStringLiteral("--open-password and --allow-* go with --protect"));
    parsed.input = positional[0];
    parsed.output = positional[1];
    return parsed;
}

} // namespace dorvalink::tools
