/*
 * Turns the argument list into a StampArguments in one pass: the shared recipe reader sees each
 * argument first, then this tool's own options are matched, and what is left counts as a file
 * name. Checks on the whole line run after the loop, and a problem found here throws ArgumentError
 * with the usage text appended.
 */
#include "stamp_arguments.h"

#include "common/errors.h"

namespace dorvalink::tools {

QString stampUsage()
{
    return QStringLiteral("usage: dorvalink_stamp IN.pdf OUT.pdf --text TEXT\n") + recipeOptionsUsage()
           + QStringLiteral(" [--stages] [--probe-stalls]");
}

StampArguments parseStampArguments(const QStringList& arguments)
{
    const QString usage = stampUsage();
    const auto refuse = [&usage](const QString& problem) { throw ArgumentError(problem + QLatin1Char('\n') + usage); };
    StampArguments parsed;
    RecipeOptions options;
    // Kept apart from the text itself, so an explicit empty text still counts as given.
    bool textGiven = false;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (readRecipeOption(arguments, i, options, usage))
            continue;
        if (argument == QLatin1String("--text")) {
            if (i + 1 >= arguments.size())
                refuse(argument + QStringLiteral(" needs a value"));
            // Takes the next argument as it stands, even one that starts with --, and moves i past
            // it; a repeated --text overwrites the earlier one.
            parsed.text = arguments[++i];
            textGiven = true;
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
    // Reading positional[0] and positional[1] below relies on this check.
    if (positional.size() != 2)
        refuse(QStringLiteral("give one input and one output file"));
    if (!textGiven)
        refuse(QStringLiteral("--text is required"));
    checkRecipeOptions(options, usage);
    parsed.input = positional[0];
    parsed.output = positional[1];
    parsed.recipe = options.recipe;
    parsed.openPassword = options.openPassword;
    parsed.sourcePassword = options.sourcePassword;
    return parsed;
}

} // namespace dorvalink::tools
