#include "workspace/preview/export_status_line.h"

namespace dorvalink::workspace {

namespace {

bool isDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

StatusTone digitsTone(const QString& digits, bool isProblem)
{
    if (isProblem)
        return StatusTone::error;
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

QList<StatusRun> statusLineRuns(const QString& text, bool isProblem)
{
    const StatusTone words = isProblem ? StatusTone::error : StatusTone::muted;
    QList<StatusRun> runs;
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = isDecimalDigit(text[start]);
        qsizetype end = start + 1;
        while (end < text.size() && isDecimalDigit(text[end]) == digits)
            ++end;
        const QString part = text.mid(start, end - start);
        runs.append({part, digits ? digitsTone(part, isProblem) : words});
        start = end;
    }
    return runs;
}

} // namespace dorvalink::workspace
