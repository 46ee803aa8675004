/*
 * Prefixes the id by kind, so a contact and group sharing an id stay distinct.
 */
#include "data/library_item_ref.h"

namespace dorvalink::data {

QString libraryItemKey(const LibraryItemRef& item)
{
    return (item.isGroup ? QStringLiteral("g:") : QStringLiteral("c:")) + item.id;
}

} // namespace dorvalink::data
