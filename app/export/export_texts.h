#pragma once

#include "engine/pdf_errors.h"
#include "export/export_stage_group.h"

#include <QString>

#include <optional>

namespace dorvalink::exporting {

// Catalogue texts of the export in the current UI language.

// What to do about a processing limit of the given reason; none for an unknown reason.
std::optional<QString> limitAdviceText(engine::PdfLimitReason reason);

// What to do about a processing limit whose reason has no advice of its own, by the run's resolution
// (0 when pages are not rasterised).
QString limitFallbackAdvice(int dpi);

// What hit a limit: the source's file name, then " · " and the page's label when the page is known; none
// when the limit names no source.
std::optional<QString> limitSourceLine(const engine::PdfLimitException& limit);

// The advice a limit stop shows: the source's line above the advice of the limit's reason (the fallback
// for the run's resolution when the reason has none); without a source, the reason's advice alone.
std::optional<QString> limitStopAdvice(const engine::PdfLimitException& limit, int dpi);

// The status label of a group of pipeline stages.
QString stageGroupLabel(ExportStageGroup group);

} // namespace dorvalink::exporting
