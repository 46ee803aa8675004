/*
 * Derives the export button's icon, label and enabled state from the planned work and the export's
 * activity, keeping nothing between calls.
 */
#include "workspace/bottom_bar/export_button_face.h"

#include "localization/app_localizations.h"
#include "localization/korean_translation.h"

namespace dorvalink::workspace {

ExportButtonFace exportButtonFaceOf(const ExportOutlook& outlook, bool exportAllowed, const ExportActivity& activity)
{
    ExportButtonFace face;
    face.enabled = exportAllowed && outlook.pdfCount > 0 && outlook.textCount > 0 && !activity.running;
    // Tested before the run, so a limit stop wins when both flags are set; the button stays
    // disabled until the run ends.
    if (activity.limitStopped) {
        face.icon = ExportButtonIcon::warning;
        face.label = shell::appLocalizationsOf().generationStoppedTitle();
    } else if (activity.running) {
        face.icon = ExportButtonIcon::progress;
        // With 3 of 12 outputs saved this reads "3 / 12".
        face.label = QString::number(activity.savedCount) + QStringLiteral(" / ") + QString::number(outlook.plannedOutputs);
    } else {
        face.icon = ExportButtonIcon::upload;
        face.label = shell::translateForState(QStringLiteral("내보내기"));
    }
    return face;
}

} // namespace dorvalink::workspace
