/*
 * Walks the command line once and fills an ExportArguments: the shared recipe reader sees each
 * argument first, then this tool's own options are matched, and a leftover that does not start
 * with -- is a source PDF. Required values and recipe options are checked after the loop, so the
 * options may come in any order. Problems found here are thrown as ArgumentError with the usage
 * text below the message.
 */
#include "export_arguments.h"

#include "common/errors.h"

namespace dorvalink::tools {

QString exportUsage()
{
    return QStringLiteral("usage: dorvalink_export --texts FILE --out FOLDER IN.pdf...\n") + recipeOptionsUsage()
           + QStringLiteral("\n         [--dialog] [--memory]");
}

ExportArguments parseExportArguments(const QStringList& arguments)
{
    const QString usage = exportUsage();
    const auto refuse = [&usage](const QString& problem) { throw ArgumentError(problem + QLatin1Char('\n') + usage); };
    ExportArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (readRecipeOption(arguments, i, parsed.options, usage))
            continue;
        // Returns the argument after the option and moves i onto it, so the loop does not read it
        // again: with --texts at 0 and its file at 1, the next round starts at 2.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                refuse(argument + QStringLiteral(" needs a value"));
            return arguments[++i];
        };
        if (argument == QLatin1String("--texts"))
            parsed.textsFile = value();
        else if (argument == QLatin1String("--out"))
            parsed.outputFolder = value();
        else if (argument == QLatin1String("--dialog"))
            parsed.dialog = true;
        else if (argument == QLatin1String("--memory"))
            parsed.memory = true;
        else if (argument.startsWith(QLatin1String("--")))
            refuse(QStringLiteral("unknown option: ") + argument);
        else
            parsed.sources.append(argument);
    }
    // Tests the value and not whether the option was seen, so an empty one is refused as missing.
    if (parsed.textsFile.isEmpty())
        refuse(QStringLiteral("--texts is required"));
    if (parsed.outputFolder.isEmpty())
        refuse(QStringLiteral("--out is required"));
    if (parsed.sources.isEmpty())
        refuse(QStringLiteral("give at least one source PDF"));
    checkRecipeOptions(parsed.options, usage);
    return parsed;
}

} // namespace dorvalink::tools
