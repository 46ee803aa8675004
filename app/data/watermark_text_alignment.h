#pragma once

#include <QString>

#include <optional>

namespace dorvalink::data {

// How the lines of a multi-line watermark text align against each other.
enum class WatermarkTextAlignment {
    left,
    center,
    right,
};

// The value whose name is exactly `name` (case-sensitive), or none.
std::optional<WatermarkTextAlignment> watermarkTextAlignmentByName(const QString& name);
QString watermarkTextAlignmentName(WatermarkTextAlignment alignment);
// "WatermarkTextAlignment." followed by the name.
QString watermarkTextAlignmentText(WatermarkTextAlignment alignment);

} // namespace dorvalink::data
