/*
 * Converts anchors to and from the names used in stored settings, through one name table shared by
 * both directions.
 */
#include "data/watermark_anchor.h"

#include "data/enum_names.h"

namespace dorvalink::data {

namespace {
// Position alone links a name to its enumerator, so this order must match the enum's declaration.
constexpr std::array<const char*, 9> kNames = {
    "topLeft", "topCenter", "topRight", "middleLeft", "center",
    "middleRight", "bottomLeft", "bottomCenter", "bottomRight",
};
} // namespace

std::optional<WatermarkAnchor> watermarkAnchorByName(const QString& name)
{
    return enumByName<WatermarkAnchor>(kNames, name);
}

QString watermarkAnchorName(WatermarkAnchor anchor) { return enumName(kNames, anchor); }

QString watermarkAnchorText(WatermarkAnchor anchor)
{
    return QStringLiteral("WatermarkAnchor.") + watermarkAnchorName(anchor);
}

} // namespace dorvalink::data
