#pragma once

#include "engine/pdf_errors.h"
#include "export/export_stage_group.h"

#include <QString>

#include <optional>

namespace dorvalink::exporting {

// Catalogue texts of the export in the current UI language.

// What to do about a processing limit of the given reason; none for an unknown reason.
std::optional<QString> limitAdviceText(engine::PdfLimitReason reason);

// The status label of a group of pipeline stages.
QString stageGroupLabel(ExportStageGroup group);

} // namespace dorvalink::exporting
