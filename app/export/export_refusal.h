#pragma once

#include "export/export_request.h"

#include <QString>

#include <optional>

namespace dorvalink::exporting {

// Why a run does not start. The checks run in this order; the output folder is asked for between the
// open password and the names, and the free space is measured last.
enum class ExportRefusalStep { plan, blankText, openPassword, outputNames, freeSpace };

struct ExportRefusal {
    ExportRefusalStep step;
    // Composed in Korean; translated whole when shown.
    QString message;

    // A refusal of the names is shown only once the output folder question is over.
    bool waitsForFolderQuestion() const { return step == ExportRefusalStep::outputNames; }
    bool operator==(const ExportRefusal&) const = default;
};

// The first refusal a request meets without touching the disk: no outputs or more than 500, a blank text
// (its contact is named), a required open password left empty, a folder or file name longer than the file
// system takes. None when the request may go on to its folder and free-space checks.
std::optional<ExportRefusal> firstExportRefusal(const ExportRequest& request);

// The refusal of a run whose output folder or temporary folder has too little room.
ExportRefusal freeSpaceRefusal();

} // namespace dorvalink::exporting
