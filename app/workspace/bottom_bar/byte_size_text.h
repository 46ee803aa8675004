#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace dorvalink::workspace {

// A byte count as the export button's tooltip shows it: whole kilobytes rounded up below 1 MiB, megabytes
// with one decimal below 1 GiB, gigabytes with two decimals above (units of 1,024, suffixes untranslated,
// always a decimal point). An unknown size gives the Korean "계산 중", translated with the line it goes into.
QString formatByteSize(std::optional<qint64> bytes);

} // namespace dorvalink::workspace
