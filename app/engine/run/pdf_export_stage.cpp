/*
 * Turns a pipeline stage into its report name by using the enum value as an index into a fixed
 * table, and into a longer text with the type name in front.
 */
#include "engine/run/pdf_export_stage.h"

namespace dorvalink::engine {

QString pdfExportStageName(PdfExportStage stage)
{
    static const char* const kNames[] = {
        "inputRead",      "inputParse",    "stampPrepare",   "stampEmbed",           "compositeSave",
        "compositePatch", "renderNormalize", "rasterGeometry", "embeddedDecodeCheck", "rasterGeometryRestore",
        "pdfiumOpen",     "pdfiumRender",  "bitmapDecode",   "pngEncode",            "rasterTransfer",
        "rasterCompress", "imageEmbed",    "imagePdfSave",   "finalOpen",            "finalCompressEncrypt",
        "diskWrite",      "outputFinalize",
    };
    // Compares the counts only, not the order: two swapped names would still compile and label the
    // wrong stage.
    static_assert(std::size(kNames) == kAllPdfExportStages.size());
    return QLatin1String(kNames[static_cast<int>(stage)]);
}

QString pdfExportStageText(PdfExportStage stage) { return QStringLiteral("PdfExportStage.") + pdfExportStageName(stage); }

} // namespace dorvalink::engine
