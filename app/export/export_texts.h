#pragma once

#include "engine/pdf_errors.h"
#include "export/export_stage_group.h"

#include <QString>

#include <optional>

namespace dorvalink::exporting {

// The user-visible texts the export composes or takes from the message catalogue, in the UI language.
// This base gives the Korean source texts unchanged, which is what a Korean UI shows and what a run
// without a view tree (tests, tools) uses; the app shell's localization overrides it for the other
// languages.
class ExportTexts {
public:
    virtual ~ExportTexts() = default;

    // A Korean text composed in code, translated as a whole for the UI language.
    virtual QString translate(const QString& korean) const;

    // Catalogue: the one message every processing-limit failure shows.
    virtual QString processingLimitMessage() const;
    // Catalogue: what to do about a limit of the given reason; none for an unknown reason.
    virtual std::optional<QString> limitAdvice(engine::PdfLimitReason reason) const;
    // Catalogue: "page n exceeds the processing limit".
    virtual QString pageLimitExceededLabel(int pageNumber) const;
    // Catalogue: the status label of a group of pipeline stages.
    virtual QString stageGroupLabel(ExportStageGroup group) const;
};

// The Korean texts, for callers that have no localization at hand.
const ExportTexts& koreanExportTexts();

} // namespace dorvalink::exporting
