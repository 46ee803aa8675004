#pragma once

// Library rows travel in a drag under the app's own type. The payload names the dragged references and the
// column they came from, and carries a token drawn at random once per process: a drop is taken only from a
// drag that this process started, and only when the payload reads back whole.

#include "data/library_drag_payload.h"

#include <optional>

class QMimeData;

namespace dorvalink::workspace {

inline const QString kLibraryDragMimeType = QStringLiteral("application/x-dorvalink-library-items");

// New drag data for the payload (the drag takes ownership).
QMimeData* encodeLibraryDragPayload(const data::LibraryDragPayload& payload);

// Whether the data may hold a payload at all (cheap: the type only). Drop targets still decode it.
bool mayHoldLibraryDragPayload(const QMimeData* mime);

// The payload of a drag that this process started; none for anything else (another process, another
// type, damaged or incomplete data).
std::optional<data::LibraryDragPayload> decodeLibraryDragPayload(const QMimeData* mime);

} // namespace dorvalink::workspace
