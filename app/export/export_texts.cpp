#include "export/export_texts.h"

#include "localization/app_localizations.h"

namespace dorvalink::exporting {

std::optional<QString> limitAdviceText(engine::PdfLimitReason reason)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    switch (reason) {
    case engine::PdfLimitReason::pdfBytes: return texts.pdfBytesLimitAdvice();
    case engine::PdfLimitReason::pagePixels: return texts.pagePixelsLimitAdvice();
    case engine::PdfLimitReason::embeddedDecode: return texts.embeddedDecodeLimitAdvice();
    case engine::PdfLimitReason::unknown: break;
    }
    return std::nullopt;
}

QString stageGroupLabel(ExportStageGroup group)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    switch (group) {
    case ExportStageGroup::open: return texts.stageOpeningPdf();
    case ExportStageGroup::render: return texts.stageRasterizing();
    case ExportStageGroup::compress: return texts.stageCompressingImages();
    case ExportStageGroup::security: return texts.stageSavingSecurity();
    case ExportStageGroup::save: return texts.stageSavingPdf();
    case ExportStageGroup::other: break;
    }
    return texts.stageCombiningContent();
}

} // namespace dorvalink::exporting
