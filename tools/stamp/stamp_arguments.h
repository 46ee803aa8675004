#pragma once

#include "harness/recipe_options.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::tools {

struct StampArguments {
    QString input;
    QString output;
    QString text;
    std::optional<QString> sourcePassword;
    data::WatermarkSettings recipe;
    QString openPassword;
    bool printStages = false;
    // Report the longest time the event loop did not turn while the run lasted.
    bool probeStalls = false;
};

// Reads the command line (without the program name). Throws ArgumentError with a usage hint.
StampArguments parseStampArguments(const QStringList& arguments);

QString stampUsage();

} // namespace dorvalink::tools
