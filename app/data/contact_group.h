#pragma once

#include "common/json.h"
#include "data/ordered_id_set.h"

#include <QString>
#include <QStringList>

namespace dorvalink::data {

// A named group of library entries. Groups nest: `children` names other groups, and a group may be the
// child of several groups and shown at the root (`topLevel`) at the same time.
struct ContactGroup {
    ContactGroup() = default;
    ContactGroup(QString id, QString name, bool topLevel = false, const QStringList& contacts = {},
                 const QStringList& children = {});

    QString id;
    QString name;
    bool topLevel = false;
    OrderedIdSet contacts; // member contact ids
    OrderedIdSet children; // child group ids

    friend bool operator==(const ContactGroup&, const ContactGroup&) = default;
};

// "topLevel" is written only when true. Groups are read as part of the library (the memberships need the
// whole library to be checked).
Json contactGroupToJson(const ContactGroup& group);

} // namespace dorvalink::data
