/*
 * Chooses a unit by size and formats the number with QString::number, which ignores the user's
 * locale.
 */
#include "workspace/bottom_bar/byte_size_text.h"

#include <algorithm>

namespace dorvalink::workspace {

namespace {

constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;
constexpr qint64 kGiB = 1024 * kMiB;

} // namespace

QString formatByteSize(std::optional<qint64> bytes)
{
    if (!bytes)
        return QStringLiteral("계산 중");
    // A negative count is shown as zero.
    const qint64 size = std::max<qint64>(*bytes, 0);
    // Adding 1023 before dividing rounds up: 0 stays 0, 1 gives 1 and 1025 gives 2.
    if (size < kMiB)
        return QString::number((size + kKiB - 1) / kKiB) + QStringLiteral(" KB");
    if (size < kGiB)
        return QString::number(static_cast<double>(size) / kMiB, 'f', 1) + QStringLiteral(" MB");
    return QString::number(static_cast<double>(size) / kGiB, 'f', 2) + QStringLiteral(" GB");
}

} // namespace dorvalink::workspace
