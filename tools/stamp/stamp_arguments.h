#pragma once

#include "engine/stamp_settings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::tools {

struct StampArguments {
    QString input;
    QString output;
    QString text;
    std::optional<QString> sourcePassword;
    std::optional<QString> fontPath;
    engine::StampRecipeValues recipe;
    QString openPassword;
    bool printStages = false;
};

// Reads the command line (without the program name). Throws ArgumentError with a usage hint.
StampArguments parseStampArguments(const QStringList& arguments);

QString stampUsage();

} // namespace dorvalink::tools
