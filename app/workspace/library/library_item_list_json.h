#pragma once

// The JSON form of a list of library references that the clipboard text and the drag payload share: an
// array of {"id": text, "group": true or false}, "id" first.

#include "common/json.h"
#include "data/library_item_ref.h"

#include <QList>

#include <optional>

namespace dorvalink::workspace {

Json libraryItemsToJson(const QList<data::LibraryItemRef>& items);

// Reads such an array from outside text: every element must be an object whose "id" is a text; "group"
// true makes a group reference and any other value (or none) an entry reference. None when anything else
// is found.
std::optional<QList<data::LibraryItemRef>> libraryItemsFromJson(const Json& json);

} // namespace dorvalink::workspace
