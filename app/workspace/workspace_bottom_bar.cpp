// The export button at the end of the bottom bar: its face, when it can be pressed, and its tooltip.

#include "workspace/workspace_screen_state.h"

#include "export/export_plan.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "workspace/bottom_bar/byte_size_text.h"
#include "workspace/bottom_bar/export_button_face.h"
#include "workspace/control/export_controller.h"
#include "workspace/services/workspace_screen_inputs.h"

namespace dorvalink::workspace {

// Works out a new outlook on each call. A caller that already has one can use the overload below
// and spare the second calculation.
ExportButtonFace WorkspaceScreenState::exportButtonFace() const
{
    return exportButtonFace(exportOutlook());
}

ExportButtonFace WorkspaceScreenState::exportButtonFace(const ExportOutlook& outlook) const
{
    return exportButtonFaceOf(outlook, !m_inputs->localMode, m_exportController->activity());
}

QString WorkspaceScreenState::exportButtonTooltip() const
{
    return exportButtonTooltip(exportOutlook());
}

// The first line gives the sizes and the last the plan's summary, with up to two warnings between
// them.
QString WorkspaceScreenState::exportButtonTooltip(const ExportOutlook& outlook) const
{
    QStringList lines;
    lines.append(shell::translateForState(QStringLiteral("예상 파일 총 크기: ") + formatByteSize(outlook.estimatedBytes)
                                          + QStringLiteral("  ·  남은 저장 공간: ") + formatByteSize(outlook.freeBytes)));
    // A plan of exactly kMaxOutputs is still allowed and adds no line.
    if (outlook.plannedOutputs > exporting::ExportPlan::kMaxOutputs) {
        lines.append(shell::translateForState(
            QStringLiteral("한 작업에서 생성할 PDF는 최대 500개입니다(PDF 수 × 선택한 워터마크 문구 수).")));
    }
    // The large-export line is left out when storage is insufficient, so it does not appear beside
    // that more serious state.
    if (outlook.largeExport && !outlook.storageInsufficient)
        lines.append(shell::translateForState(QStringLiteral("예상 결과가 20MB를 초과합니다. 대용량 작업입니다.")));
    lines.append(shell::appLocalizationsOf().exportPlanSummary(outlook.pdfCount, outlook.textCount,
                                                                outlook.plannedOutputs));
    return lines.join(QLatin1Char('\n'));
}

// The face is worked out again at the press, because the state may have changed since the button
// was drawn. A disabled face makes the press do nothing.
void WorkspaceScreenState::onExportButton()
{
    if (exportButtonFace().enabled)
        startDetached(startExport());
}

} // namespace dorvalink::workspace
