#pragma once

#include "data/library_drag_payload.h"

#include <QPoint>

#include <optional>

class QMimeData;

namespace dorvalink::workspace {

class LibraryRowWidget;

// What the list needs from the panel around it: the drag it starts and the drag payload it is offered.
class LibraryDragHost {
public:
    virtual ~LibraryDragHost() = default;
    // Starts a drag of the row's payload; returns once the drag has ended (Qt runs its own loop meanwhile).
    virtual void startRowDrag(LibraryRowWidget* row, const data::LibraryDragPayload& payload, QPoint hotSpot) = 0;
    // The payload of a drag this process started, decoded once per drag; none for anything else.
    virtual std::optional<data::LibraryDragPayload> payloadOf(const QMimeData* mime) = 0;
};

} // namespace dorvalink::workspace
