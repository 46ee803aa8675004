#pragma once

#include "data/library_item_ref.h"

#include <QList>
#include <QString>

#include <optional>

namespace dorvalink::data {

// The column of all watermark texts in the library panel; every other column is the root column (none)
// or a group's column (its id).
inline const QString kAllContactsColumn = QStringLiteral("__all_contacts__");

// What a drag of library rows carries, and what a request to add library items to the task names.
struct LibraryDragPayload {
    QList<LibraryItemRef> items;
    // The column the rows were dragged from: a group id, kAllContactsColumn, or none for the root column
    // (and for a payload that does not come from a column).
    std::optional<QString> sourceColumn;

    friend bool operator==(const LibraryDragPayload&, const LibraryDragPayload&) = default;
};

} // namespace dorvalink::data
