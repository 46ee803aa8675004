#pragma once

namespace dorvalink::exporting {

// The groups of pipeline stages that the progress line names while an output is made.
enum class ExportStageGroup { open, render, compress, security, save, other };

// The group of a pipeline stage. Written over the stage enumeration's value names so that it serves the
// stage recorder's `PdfExportStage` as it is.
template <typename Stage>
constexpr ExportStageGroup exportStageGroupOf(Stage stage)
{
    switch (stage) {
    case Stage::inputRead:
    case Stage::inputParse:
    case Stage::finalOpen:
    case Stage::pdfiumOpen:
        return ExportStageGroup::open;
    case Stage::pdfiumRender:
    case Stage::rasterGeometry:
    case Stage::embeddedDecodeCheck:
    case Stage::rasterGeometryRestore:
    case Stage::renderNormalize:
        return ExportStageGroup::render;
    case Stage::rasterCompress:
    case Stage::pngEncode:
        return ExportStageGroup::compress;
    case Stage::finalCompressEncrypt:
        return ExportStageGroup::security;
    case Stage::diskWrite:
    case Stage::outputFinalize:
    case Stage::imagePdfSave:
        return ExportStageGroup::save;
    default:
        return ExportStageGroup::other;
    }
}

} // namespace dorvalink::exporting
