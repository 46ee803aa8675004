#pragma once

// When an item of a backup counts as the same as one of the workspace: the import preview counts with
// these, and the merge keeps the workspace's item instead of adding a copy.

#include "data/contact_group.h"
#include "data/watermark_contact.h"
#include "data/watermark_preset.h"

namespace dorvalink::backup {

// Every field equal.
bool contactsEqual(const data::WatermarkContact& a, const data::WatermarkContact& b);
// Id, name and top-level flag equal; members and children equal as sets.
bool groupsEqual(const data::ContactGroup& a, const data::ContactGroup& b);
// Id and name equal (case counts), settings equal once font paths are left out.
bool presetsEqual(const data::WatermarkPreset& a, const data::WatermarkPreset& b);

// The key a contact's e-mail address or name is compared by: trimmed and lower-cased.
QString contactMatchKey(const QString& text);

} // namespace dorvalink::backup
