#pragma once

// Preview results are cached under a key that is a JSON array of everything that changes the picture: the
// source's path, size and modification time, the watermark text as typed and the recipe values that reach
// the stamp. Its first element is the path, so every key of one source starts with the same text (the
// prefix below), by which removing a source purges its previews.

#include "data/watermark_settings.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace dorvalink::workspace {

// What the key holds of the file itself.
struct SourceFileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedMicros = 0; // since the epoch, to the microsecond
    bool operator==(const SourceFileStamp&) const = default;
};

// The file's size and modification time from one status query; none when it cannot be queried (gone,
// unreadable folder), which gives a key of its own that no existing file shares.
std::optional<SourceFileStamp> sourceFileStampOf(const QString& path);

// "[" + the path as a JSON string + ",": what every preview key of that path starts with.
QString previewKeyPathPrefix(const QString& path);

// The key of the preview of `path` stamped with `text` (as typed) under `recipe`. The font family, the
// protection and the open password do not change the picture and are left out.
QString previewCacheKeyOf(const QString& path, const std::optional<SourceFileStamp>& stamp, const QString& text,
                          const data::WatermarkSettings& recipe);

} // namespace dorvalink::workspace
