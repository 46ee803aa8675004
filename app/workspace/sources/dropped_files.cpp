/*
 * Narrows a drag's URL list to non-empty local paths; the yes-or-no test runs that same filter, so
 * both functions agree about one and the same drag.
 */
#include "workspace/sources/dropped_files.h"

#include <QMimeData>
#include <QUrl>

namespace dorvalink::workspace {

bool carriesLocalFiles(const QMimeData* mime)
{
    return !droppedLocalFiles(mime).isEmpty();
}

QStringList droppedLocalFiles(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace dorvalink::workspace
