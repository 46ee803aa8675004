#pragma once

#include "data/contact_library.h"
#include "data/library_operations.h"

#include <QStringList>

namespace dorvalink::data::test {

inline WatermarkContact contact(const QString& id)
{
    return WatermarkContact{id, "이름 " + id, "text " + id, "안녕하세요", "", false, false};
}

// Entries a, b, c; groups: team (children design, ops), design (child ui), ops, ui; loose (top-level, no
// parent), shared (child of both design and ops).
inline ContactLibrary sampleLibrary()
{
    return ContactLibrary({contact("a"), contact("b"), contact("c")},
                          {
                              ContactGroup("team", "Team", false, {"a"}, {"design", "ops"}),
                              ContactGroup("design", "Design", false, {"b"}, {"ui", "shared"}),
                              ContactGroup("ops", "Ops", false, {}, {"shared"}),
                              ContactGroup("ui", "UI", false, {"c"}),
                              ContactGroup("loose", "Loose", false),
                              ContactGroup("shared", "Shared", false, {"a", "c"}),
                          });
}

inline QStringList childrenOf(const ContactLibrary& library, const QString& groupId)
{
    return library.groups.find(groupId)->children.values();
}

inline QStringList rootIds(const ContactLibrary& library)
{
    QStringList ids;
    for (const ContactGroup& group : rootGroups(library))
        ids.append(group.id);
    return ids;
}

} // namespace dorvalink::data::test
