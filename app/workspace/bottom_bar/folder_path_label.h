#pragma once

#include <QString>

namespace dorvalink::workspace {

// The output folder as the folder button shows it: a path of at most 34 UTF-16 units whole, a longer one as
// its first 15 units, "…" and its last 17. A cut never splits a surrogate pair: the half pair is left out,
// so such a label is a unit shorter.
QString abbreviateFolderPath(const QString& path);

} // namespace dorvalink::workspace
