#pragma once

// A preview's PNG decoded once, off the UI thread, into the picture the grid draws: opaque, and no larger
// than a cell can show, so sixty cached results stay within a modest amount of memory.

#include "engine/run/preview_stamp.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace dorvalink::workspace {

// The largest picture kept for a cell (a cell of the widest grid, at twice its size for sharp screens).
inline constexpr QSize kPreviewPictureBound{800, 1067};

// A PNG decoded into an opaque picture (transparency shows the page's white), or the decoder's reason.
struct DecodedPng {
    std::optional<QImage> picture;
    QString failure;
};
// Blocking: run it on a worker. A picture larger than `bound` is scaled down into it.
DecodedPng decodeOpaquePng(const QByteArray& png, QSize bound);

// The PNG as an opaque picture within kPreviewPictureBound; none when it cannot be decoded.
std::optional<QImage> decodePreviewPicture(const QByteArray& png);

// The result with its picture decoded on a worker. A PNG that cannot be decoded turns the result into the
// failure "Preview image decode failed". Results without a PNG come back as they are.
QCoro::Task<engine::PreviewResult> withDecodedPicture(engine::PreviewResult result);

} // namespace dorvalink::workspace
