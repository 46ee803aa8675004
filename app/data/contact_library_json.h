#pragma once

// The watermark library's stored form. The reader places groups through the library operations, so that a
// stored graph with a cycle or a dangling member reads as a sound library.

#include "common/json.h"
#include "data/contact_library.h"

namespace dorvalink::data {

// {"version": 1, "contacts": [...], "groups": [...]}
Json contactLibraryToJson(const ContactLibrary& library);
// Unplaceable memberships (missing targets, cycles) are dropped silently; wrong types raise TypeError.
ContactLibrary contactLibraryFromJson(const Json& json);

} // namespace dorvalink::data
