#pragma once

// Files dragged from the desktop arrive as a list of URLs (text/uri-list). Only local files count; they
// keep the order the file manager gave them.

#include <QStringList>

class QMimeData;

namespace dorvalink::workspace {

// Whether the drag carries at least one local file.
bool carriesLocalFiles(const QMimeData* mime);

// The local file paths of the drag, in the order given; other URLs are left out.
QStringList droppedLocalFiles(const QMimeData* mime);

} // namespace dorvalink::workspace
