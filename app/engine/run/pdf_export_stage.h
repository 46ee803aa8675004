/*
 * Defines the steps whose duration a run can report, a list for walking through them and two
 * functions that name them. The name table is indexed by an enumerator's position, so the enum,
 * the list and the table must change together. A run need not enter every stage: without page
 * rasterizing, for example, the raster steps are passed over.
 */
#pragma once

#include <QString>

#include <array>

namespace dorvalink::engine {

// The named pipeline stages every output passes through, in report order.
enum class PdfExportStage {
    // Must stay at 0, because the value is used directly as an array index.
    inputRead,
    inputParse,
    stampPrepare,
    stampEmbed,
    compositeSave,
    compositePatch,
    renderNormalize,
    rasterGeometry,
    embeddedDecodeCheck,
    rasterGeometryRestore,
    pdfiumOpen,
    pdfiumRender,
    bitmapDecode,
    pngEncode,
    rasterTransfer,
    rasterCompress,
    imageEmbed,
    imagePdfSave,
    finalOpen,
    finalCompressEncrypt,
    diskWrite,
    outputFinalize,
};

// The size is written out, so an entry left out here would not fail to compile: the last slot
// would be zero, which reads as inputRead.
inline constexpr std::array<PdfExportStage, 22> kAllPdfExportStages = {
    PdfExportStage::inputRead,         PdfExportStage::inputParse,           PdfExportStage::stampPrepare,
    PdfExportStage::stampEmbed,        PdfExportStage::compositeSave,        PdfExportStage::compositePatch,
    PdfExportStage::renderNormalize,   PdfExportStage::rasterGeometry,       PdfExportStage::embeddedDecodeCheck,
    PdfExportStage::rasterGeometryRestore, PdfExportStage::pdfiumOpen,       PdfExportStage::pdfiumRender,
    PdfExportStage::bitmapDecode,      PdfExportStage::pngEncode,            PdfExportStage::rasterTransfer,
    PdfExportStage::rasterCompress,    PdfExportStage::imageEmbed,           PdfExportStage::imagePdfSave,
    PdfExportStage::finalOpen,         PdfExportStage::finalCompressEncrypt, PdfExportStage::diskWrite,
    PdfExportStage::outputFinalize,
};

// The bare value name, as the stage report uses it.
QString pdfExportStageName(PdfExportStage stage);
// "PdfExportStage." followed by the value name.
QString pdfExportStageText(PdfExportStage stage);

} // namespace dorvalink::engine
