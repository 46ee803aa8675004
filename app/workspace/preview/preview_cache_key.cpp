/*
 * Reads a file's size and modification time from the system, and writes them with the path, the
 * text and the recipe into one JSON array whose text serves as cache key. The order of the
 * elements is part of the key, so moving or adding one changes the keys.
 */
#include "workspace/preview/preview_cache_key.h"

#include "common/json.h"
#include "data/watermark_anchor.h"
#include "data/watermark_text_alignment.h"

#include <QFile>

#include <sys/stat.h>

namespace dorvalink::workspace {

std::optional<SourceFileStamp> sourceFileStampOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // Seconds are widened to 64 bits before they are multiplied; 5 s and 1,999 ns give 5,000,001,
    // the part below a microsecond being cut off.
    const std::int64_t micros =
        std::int64_t(status.st_mtim.tv_sec) * 1'000'000 + std::int64_t(status.st_mtim.tv_nsec) / 1'000;
    return SourceFileStamp{std::int64_t(status.st_size), micros};
}

QString previewKeyPathPrefix(const QString& path)
{
    return QStringLiteral("[") + dumpJson(jsonString(path)) + QStringLiteral(",");
}

QString previewCacheKeyOf(const QString& path, const std::optional<SourceFileStamp>& stamp, const QString& text,
                          const data::WatermarkSettings& recipe)
{
    // A missing stamp or font path is written as null, not skipped, so the elements after it keep
    // their positions.
    const Json rest = Json::array({
        stamp ? Json(stamp->size) : Json(nullptr),
        stamp ? Json(stamp->modifiedMicros) : Json(nullptr),
        jsonString(text),
        recipe.fontPath ? jsonString(*recipe.fontPath) : Json(nullptr),
        recipe.fontSize,
        recipe.opacity,
        recipe.rotationDegrees,
        recipe.colorRgb,
        jsonString(data::watermarkAnchorName(recipe.anchor)),
        jsonString(data::watermarkTextAlignmentName(recipe.textAlignment)),
        recipe.offsetX,
        recipe.offsetY,
        recipe.bold,
        recipe.italic,
        recipe.underline,
        recipe.rasterizePages,
        recipe.rasterDpi,
    });
    // The path comes first: the key is the prefix followed by the other values, so the two never disagree.
    return previewKeyPathPrefix(path) + dumpJson(rest).mid(1);
}

} // namespace dorvalink::workspace
