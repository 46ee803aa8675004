#include "workspace/preview/preview_cache_key.h"

#include "common/json.h"

namespace dorvalink::workspace {

QString previewKeyPathPrefix(const QString& path)
{
    return QStringLiteral("[") + dumpJson(jsonString(path)) + QStringLiteral(",");
}

} // namespace dorvalink::workspace
