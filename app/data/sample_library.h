#pragma once

#include "data/contact_library.h"

namespace dorvalink::data {

inline constexpr char16_t kSampleGroupId[] = u"sample-recipients";
inline constexpr char16_t kSampleContactIdPrefix[] = u"sample-recipient-";

// The library a first run starts with, in the language of `languageTag`: three sample recipients (ids
// "sample-recipient-0" to "-2", name, watermark text and greeting all the placeholder name, both
// uses-watermark flags on) and one group "sample-recipients" holding them.
ContactLibrary buildSampleLibrary(const QString& languageTag);

} // namespace dorvalink::data
