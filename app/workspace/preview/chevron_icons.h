#pragma once

// The viewer's chevrons: the kit's right chevron, and the same outline mirrored for the left one, so both
// directions are drawn alike.

#include <QColor>
#include <QIcon>

namespace dorvalink::workspace {

QIcon chevronIcon(bool pointsLeft, const QColor& color);

} // namespace dorvalink::workspace
