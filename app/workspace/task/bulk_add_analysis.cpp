/*
 * Cuts the raw text of the bulk-add input into lines and sorts them in one pass. forEachLine finds
 * the parts, and of() trims each one and counts it as a repeat, counts it as a text the task has,
 * or keeps it for adding.
 */
#include "workspace/task/bulk_add_analysis.h"

#include "common/text.h"
#include "workspace/task/task_text_operations.h"

#include <algorithm>

namespace dorvalink::workspace {

namespace {

template <typename Visit>
void forEachLine(const QString& input, Visit visit)
{
    qsizetype start = 0;
    const qsizetype length = input.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = input[i];
        if (c != u'\n' && c != u'\r')
            continue;
        visit(QStringView(input).mid(start, i - start));
        // Takes the "\n" of a "\r\n" pair along, so "a\r\nb" gives two parts and not three.
        if (c == u'\r' && i + 1 < length && input[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    visit(QStringView(input).mid(start));
}

} // namespace

BulkAddAnalysis BulkAddAnalysis::of(const QString& input, const QSet<QString>& existingTexts)
{
    BulkAddAnalysis analysis;
    QSet<QString> met;
    forEachLine(input, [&](QStringView part) {
        const QString line = trimText(part.toString());
        if (line.isEmpty())
            return;
        // Repeats are sorted out before the task's texts: a text typed three times that the task
        // already shows adds 2 to repeatedCount and 1 to alreadyInTaskCount.
        if (met.contains(line)) {
            ++analysis.repeatedCount;
            return;
        }
        met.insert(line);
        if (existingTexts.contains(line))
            ++analysis.alreadyInTaskCount;
        else
            analysis.lines.append(line);
    });
    return analysis;
}

bool BulkAddAnalysis::hasOverlongLine() const
{
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        // A line of fewer UTF-16 units than the limit cannot hold more code points.
        return line.size() > kMaxWatermarkTextLength && codePointLength(line) > kMaxWatermarkTextLength;
    });
}

} // namespace dorvalink::workspace
