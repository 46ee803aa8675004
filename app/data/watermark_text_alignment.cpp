/*
 * Converts text alignments to and from the names used in stored settings, with one table serving
 * both directions.
 */
#include "data/watermark_text_alignment.h"

#include "data/enum_names.h"

namespace dorvalink::data {

namespace {
// Keep this in the enum's declaration order, because only the position ties a name to its
// enumerator.
constexpr std::array<const char*, 3> kNames = {"left", "center", "right"};
} // namespace

std::optional<WatermarkTextAlignment> watermarkTextAlignmentByName(const QString& name)
{
    return enumByName<WatermarkTextAlignment>(kNames, name);
}

QString watermarkTextAlignmentName(WatermarkTextAlignment alignment) { return enumName(kNames, alignment); }

QString watermarkTextAlignmentText(WatermarkTextAlignment alignment)
{
    return QStringLiteral("WatermarkTextAlignment.") + watermarkTextAlignmentName(alignment);
}

} // namespace dorvalink::data
