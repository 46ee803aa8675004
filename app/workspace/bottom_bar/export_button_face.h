#pragma once

#include <QString>

namespace dorvalink::workspace {

// What the export button shows: its icon, its label in the UI language and whether it can be pressed.
enum class ExportButtonIcon { upload, progress, warning };

struct ExportButtonFace {
    ExportButtonIcon icon = ExportButtonIcon::upload;
    QString label;
    bool enabled = false;

    friend bool operator==(const ExportButtonFace&, const ExportButtonFace&) = default;
};

} // namespace dorvalink::workspace
