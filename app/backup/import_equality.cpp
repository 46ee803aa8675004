/*
 * Decides when two contacts, groups or presets count as equal, and derives the text key for looser
 * contact matching.
 */
#include "backup/import_equality.h"

#include "backup/workspace_bundles.h"
#include "common/text.h"

#include <QSet>

namespace dorvalink::backup {

namespace {

// Ignores order. Only the ids of `a` are looked up, so the size check is what tells {x} from {x,
// y}.
bool sameIds(const data::OrderedIdSet& a, const data::OrderedIdSet& b)
{
    if (a.size() != b.size())
        return false;
    for (const QString& id : a.values()) {
        if (!b.contains(id))
            return false;
    }
    return true;
}

} // namespace

bool contactsEqual(const data::WatermarkContact& a, const data::WatermarkContact& b) { return a == b; }

bool groupsEqual(const data::ContactGroup& a, const data::ContactGroup& b)
{
    return a.id == b.id && a.name == b.name && a.topLevel == b.topLevel && sameIds(a.contacts, b.contacts)
        && sameIds(a.children, b.children);
}

bool presetsEqual(const data::WatermarkPreset& a, const data::WatermarkPreset& b)
{
    return a.id == b.id && a.name == b.name
        && data::watermarkSettingsEquals(settingsWithoutFontPath(a.settings), settingsWithoutFontPath(b.settings));
}

QString contactMatchKey(const QString& text) { return trimText(text).toLower(); }

} // namespace dorvalink::backup
