#pragma once

#include <QString>

#include <optional>

namespace dorvalink::data {

// Position of the stamp on the 3 × 3 page grid.
enum class WatermarkAnchor {
    topLeft,
    topCenter,
    topRight,
    middleLeft,
    center,
    middleRight,
    bottomLeft,
    bottomCenter,
    bottomRight,
};

// The value whose name is exactly `name` (case-sensitive), or none.
std::optional<WatermarkAnchor> watermarkAnchorByName(const QString& name);
QString watermarkAnchorName(WatermarkAnchor anchor);
// "WatermarkAnchor." followed by the name.
QString watermarkAnchorText(WatermarkAnchor anchor);

} // namespace dorvalink::data
