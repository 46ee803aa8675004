#pragma once

#include "data/watermark_contact.h"
#include "data/watermark_settings.h"
#include "export/export_plan.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::exporting {

// Everything one export run works from, taken once when the export starts and only read afterwards: the
// run never looks at the screen's fields again, so what is exported is what was shown at the click.
struct ExportRequest {
    // The task's texts in task order; every output of a text carries its watermarkText, failure lines its name.
    QList<data::WatermarkContact> texts;
    // The source PDFs in list order, with the open passwords of those that need one.
    QStringList sourcePdfs;
    QHash<QString, QString> sourcePasswords;
    // The stamp's look, fonts, rasterising and protection.
    data::WatermarkSettings recipe;
    // The open password of the outputs, as typed (used when the recipe protects them).
    QString openPassword;
    // Where the run makes its batch folder; none until one is chosen.
    std::optional<QString> outputFolder;

    // The rasterising resolution, 0 when pages keep their structure.
    int dpi() const { return recipe.rasterizePages ? recipe.rasterDpi : 0; }
    ExportPlan plan() const { return {int(sourcePdfs.size()), int(texts.size())}; }
    // The same request with another output folder.
    ExportRequest withOutputFolder(QString folder) const
    {
        ExportRequest changed = *this;
        changed.outputFolder = std::move(folder);
        return changed;
    }
};

} // namespace dorvalink::exporting
