#pragma once

#include "harness/recipe_options.h"

#include <QString>
#include <QStringList>

namespace dorvalink::tools {

struct ExportArguments {
    // One watermark text per line; empty lines are skipped.
    QString textsFile;
    QString outputFolder;
    QStringList sources;
    RecipeOptions options;
    // Show the real progress dialog (over a window) instead of printing only.
    bool dialog = false;
    // Print resident memory before the run, at its peak and after it.
    bool memory = false;
};

// Reads the command line (without the program name). Throws ArgumentError with a usage hint.
ExportArguments parseExportArguments(const QStringList& arguments);

QString exportUsage();

} // namespace dorvalink::tools
