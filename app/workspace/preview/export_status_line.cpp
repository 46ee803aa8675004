/*
 * Turns the planned work and the export's activity into one line of text, then cuts it into toned
 * runs. exportStatusLineOf() picks the sentence, decides whether there is a problem and passes
 * both to statusLineRuns(). The runs cover the text without gaps, so ExportStatusLine::text()
 * gives back the same sentence.
 */
#include "workspace/preview/export_status_line.h"

#include "export/export_plan.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"

namespace dorvalink::workspace {

namespace {

// Only ASCII digits count; QChar::isDigit() would also accept the digits of other scripts.
bool isDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

StatusTone digitsTone(const QString& digits, bool isProblem)
{
    if (isProblem)
        return StatusTone::error;
    // The whole run is compared, so "500" is muted while "50" and "1500" take the accent.
    return digits == QLatin1String("500") ? StatusTone::muted : StatusTone::accent;
}

} // namespace

QString ExportStatusLine::text() const
{
    QString joined;
    for (const StatusRun& run : runs)
        joined += run.text;
    return joined;
}

// "3 / 12" gives "3", " / " and "12", with the accent on both numbers when there is no problem. An
// empty text gives no runs.
QList<StatusRun> statusLineRuns(const QString& text, bool isProblem)
{
    const StatusTone words = isProblem ? StatusTone::error : StatusTone::muted;
    QList<StatusRun> runs;
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = isDecimalDigit(text[start]);
        qsizetype end = start + 1;
        // Extends the run while the characters stay of the same kind, so neighbouring runs
        // alternate between digits and words.
        while (end < text.size() && isDecimalDigit(text[end]) == digits)
            ++end;
        const QString part = text.mid(start, end - start);
        runs.append({part, digits ? digitsTone(part, isProblem) : words});
        start = end;
    }
    return runs;
}

ExportStatusLine exportStatusLineOf(const ExportOutlook& outlook, const ExportActivity& activity)
{
    const shell::AppLocalizations localizations = shell::appLocalizationsOf();
    QString text;
    // A stop at a limit is tested first and so wins even while the activity still says it is
    // running.
    if (activity.limitStopped)
        text = localizations.generationStoppedTitle();
    else if (!activity.running)
        text = localizations.exportPlanSummary(outlook.pdfCount, outlook.textCount, outlook.plannedOutputs);
    else
        text = shell::translateForState(
            QStringLiteral("PDF 만드는 중 · %1 / %2 완료").arg(activity.savedCount).arg(outlook.plannedOutputs));

    ExportStatusLine line;
    // Exactly kMaxOutputs is still allowed; one more makes it a problem.
    line.isProblem = outlook.plannedOutputs > exporting::ExportPlan::kMaxOutputs || outlook.storageInsufficient;
    line.runs = statusLineRuns(text, line.isProblem);
    // The tooltip is set without a problem too and then explains the limit; short storage takes
    // precedence over it.
    line.tooltip = shell::translateForState(
        outlook.storageInsufficient
            ? QStringLiteral("저장 공간이 부족해 내보낼 수 없습니다.")
            : QStringLiteral("한 작업에서 생성할 PDF는 최대 500개입니다(PDF 수 × 선택한 워터마크 문구 수)."));
    return line;
}

} // namespace dorvalink::workspace
