#pragma once

// Turns the engine's one stamp annotation on the first page into a shared form drawn on every page at that
// page's placement, appended to the engine's save as an incremental update.

#include "engine/stamp_placement.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace dorvalink::engine {

// The name the stamp form gets in a page's /XObject resources, unless that name is taken there.
inline constexpr char kWatermarkFormName[] = "DorvalinkWatermark";

// Whether the placement has a finite box of positive size and a quarter turn in 0..270.
bool isDrawableWatermarkPlacement(const StampPlacement& placement);

// The matrix ("a b c d e f") that draws a form of `boxWidth` × `boxHeight` into the placement's box, turned
// counter-clockwise by the placement's rotation: the reader turns the page clockwise by as much, so the
// stamp is seen upright.
std::string watermarkPlacementMatrix(const StampPlacement& placement, double boxWidth, double boxHeight);

// A side of the stamp form's box as the engine writes it (four decimals at most), which is what the
// drawing matrices divide by.
double watermarkFormSideAsWritten(double side);

// The update is appended to `engineSave` itself, without a copy when it holds the only reference to its
// bytes and has the room (the stamp run reserves the growth when it takes the engine's save).
QByteArray flattenWatermarkStamp(QByteArray engineSave, int pageCount, const std::vector<StampPlacement>& placements);

} // namespace dorvalink::engine
