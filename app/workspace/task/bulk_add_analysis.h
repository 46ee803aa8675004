#pragma once

// What the bulk-add dialog will add: its input split into lines, each trimmed, empty lines dropped, lines
// met before counted as repeats, and lines the task already shows counted apart.

#include <QSet>
#include <QString>
#include <QStringList>

namespace dorvalink::workspace {

struct BulkAddAnalysis {
    QStringList lines;          // to add, in input order
    int repeatedCount = 0;      // lines that repeat an earlier line of the input
    int alreadyInTaskCount = 0; // distinct lines whose text the task already shows

    // Splits at "\r\n", a lone "\r" or a lone "\n". `existingTexts` are the texts the task shows.
    static BulkAddAnalysis of(const QString& input, const QSet<QString>& existingTexts);

    // True when a line is longer than a watermark text may be.
    bool hasOverlongLine() const;
    // The apply button's rule: something to add and nothing too long.
    bool canApply() const { return !lines.isEmpty() && !hasOverlongLine(); }
};

} // namespace dorvalink::workspace
