#pragma once

#include "data/contact_group_map.h"
#include "data/watermark_contact.h"

#include <QList>

namespace dorvalink::data {

// The whole watermark library: entries in order and groups by id. The group graph has no cycles and no
// membership names a missing entry or group; the library operations keep it so, and the reader drops
// memberships that would break it.
struct ContactLibrary {
    ContactLibrary() = default;
    ContactLibrary(QList<WatermarkContact> contacts, const QList<ContactGroup>& groups);

    QList<WatermarkContact> contacts;
    ContactGroupMap groups;

    friend bool operator==(const ContactLibrary&, const ContactLibrary&) = default;
};

} // namespace dorvalink::data
