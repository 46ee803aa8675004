#pragma once

// Turns the engine's one stamp annotation on the first page into a shared form drawn on every page at that
// page's placement, appended to the engine's save as an incremental update.

#include "engine/stamp_placement.h"

#include <QByteArray>

#include <vector>

namespace dorvalink::engine {

// The name the stamp form gets in a page's /XObject resources, unless that name is taken there.
inline constexpr char kWatermarkFormName[] = "DorvalinkWatermark";

// The update is appended to `engineSave` itself, without a copy when it holds the only reference to its
// bytes and has the room (the stamp run reserves the growth when it takes the engine's save).
QByteArray flattenWatermarkStamp(QByteArray engineSave, int pageCount, const std::vector<StampPlacement>& placements);

} // namespace dorvalink::engine
