/*
 * Picks the catalogue texts for processing limits and for the progress line's stage groups.
 * limitStopAdvice joins the others: it takes the reason's advice and the source's line, and turns
 * to the resolution-based fallback only when a source is known but the reason has no advice. The
 * catalogue is fetched on each call rather than kept.
 */
#include "export/export_texts.h"

#include "export/output_names.h"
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

QString limitFallbackAdvice(int dpi)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    // A run at 300 dpi is told to lower the resolution; at 150 or less the advice is to split the
    // pages, and 0 gives the advice for runs without rasterising.
    if (dpi > 150)
        return texts.lowerDpiAdvice();
    if (dpi >= 1)
        return texts.splitManyPagesAdvice();
    return texts.splitPdfAdvice();
}

std::optional<QString> limitSourceLine(const engine::PdfLimitException& limit)
{
    // A page number without a source is dropped, since the line starts with the file name.
    if (!limit.sourcePath())
        return std::nullopt;
    QString line = sourceFileNameOf(*limit.sourcePath());
    if (limit.pageNumber())
        line += QStringLiteral(" · ") + shell::appLocalizationsOf().pageLimitExceededLabel(*limit.pageNumber());
    return line;
}

std::optional<QString> limitStopAdvice(const engine::PdfLimitException& limit, int dpi)
{
    const std::optional<QString> advice = limitAdviceText(limit.reason());
    const std::optional<QString> line = limitSourceLine(limit);
    // Without a source the result may be none, because an unknown reason has no advice; with a
    // source there is always a text.
    if (!line)
        return advice;
    return *line + QLatin1Char('\n') + advice.value_or(limitFallbackAdvice(dpi));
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
    // This group shares the label below with any value that has no case.
    case ExportStageGroup::other: break;
    }
    return texts.stageCombiningContent();
}

} // namespace dorvalink::exporting
