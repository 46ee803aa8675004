/*
 * Fills the group map from a plain list; of groups sharing an id, the later one wins at the
 * earlier one's position.
 */
#include "data/contact_library.h"

namespace dorvalink::data {

ContactLibrary::ContactLibrary(QList<WatermarkContact> contacts, const QList<ContactGroup>& groupList)
    : contacts(std::move(contacts))
{
    for (const ContactGroup& group : groupList)
        groups.insert(group);
}

} // namespace dorvalink::data
