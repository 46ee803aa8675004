/*
 * Shortens a long path in its middle, counting UTF-16 units rather than pixels.
 */
#include "workspace/bottom_bar/folder_path_label.h"

namespace dorvalink::workspace {

namespace {

// More than the 15 + 1 + 17 = 33 units of a cut label, so head and tail cannot overlap.
constexpr qsizetype kWholePathLimit = 34;
constexpr qsizetype kHeadUnits = 15;
constexpr qsizetype kTailUnits = 17;

} // namespace

QString abbreviateFolderPath(const QString& path)
{
    if (path.size() <= kWholePathLimit)
        return path;
    qsizetype headEnd = kHeadUnits;
    if (path.at(headEnd - 1).isHighSurrogate())
        --headEnd;
    qsizetype tailStart = path.size() - kTailUnits;
    if (path.at(tailStart).isLowSurrogate())
        ++tailStart;
    return path.left(headEnd) + QChar(0x2026) + path.mid(tailStart);
}

} // namespace dorvalink::workspace
