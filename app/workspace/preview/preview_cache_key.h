#pragma once

// Preview results are cached under a key that is a JSON array whose first element is the source's path,
// so every entry of one source starts with the same text: the prefix below. The full key joins the
// preview's other inputs after it.

#include <QString>

namespace dorvalink::workspace {

// "[" + the path as a JSON string + ",": what every preview key of that path starts with.
QString previewKeyPathPrefix(const QString& path);

} // namespace dorvalink::workspace
