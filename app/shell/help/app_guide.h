#pragma once

// Reading the in-app guide document: {"version": 1, "entries": {tag: entry, …}} with one entry per UI
// language. Everything in it is checked: an entry that fails any check is left out, the others stay.

#include "common/json.h"
#include "localization/help_video_entry.h"

#include <QMap>
#include <QString>

#include <optional>

namespace dorvalink::shell {

inline constexpr int kHelpTitleMaxLength = 100;
inline constexpr int kHelpBodyMaxLength = 700;
inline constexpr int kHelpPlatformMaxLength = 40;

// An entry with a non-blank title of at most 100 UTF-16 units, a body of at most 700, a platform name of
// at most 40, a video address on the video list and a preview image on the thumbnail list; none otherwise.
std::optional<HelpVideoEntry> parseHelpVideoEntry(const Json& value);

// The valid entries of the five UI languages; none at all for a guide of another version or without an
// entries object.
QMap<QString, HelpVideoEntry> appGuideEntries(const Json& guide);

} // namespace dorvalink::shell
