#pragma once

#include "workspace/bottom_bar/export_outlook.h"
#include "workspace/control/export_activity.h"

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

// The face for the planned work and the export's activity. Storage that looks short and more than 500
// outputs leave the button enabled: the export checks them itself and says why it cannot run.
// `exportAllowed` is false in the signed-out local view.
ExportButtonFace exportButtonFaceOf(const ExportOutlook& outlook, bool exportAllowed, const ExportActivity& activity);

} // namespace dorvalink::workspace
