#pragma once

#include "data/workspace_bundle.h"

namespace dorvalink::backup {

// What an import would meet, counted before the user chooses how to import.
struct ImportPreview {
    int incomingContacts = 0;
    int incomingGroups = 0;
    int incomingPresets = 0;
    int exactDuplicates = 0;           // items whose id is in the workspace with equal content
    int idConflicts = 0;               // items whose id is in the workspace with other content
    int possibleDuplicateContacts = 0; // contacts with a new id that look like one of the workspace
    int recipeNameConflicts = 0;       // recipes named like a workspace recipe of another id (ignoring case)

    friend bool operator==(const ImportPreview&, const ImportPreview&) = default;
};

// A contact looks like another when their trimmed, lower-cased e-mail addresses are equal and not empty,
// or else their trimmed, lower-cased names are equal.
bool isPossibleDuplicateContact(const data::WatermarkContact& current, const data::WatermarkContact& incoming);

// Linear in the sizes of both bundles.
ImportPreview computeImportPreview(const data::WorkspaceBundle& current, const data::WorkspaceBundle& backup);

} // namespace dorvalink::backup
