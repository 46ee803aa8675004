#pragma once

#include <QByteArray>

#include <functional>

namespace dorvalink::engine {

// Fills the `rowBytes` bytes of row `row`.
using RowWriter = std::function<void(int row, unsigned char* target)>;

// One zlib stream (RFC 1950) of `height` rows of `rowBytes` bytes, made of bands of 64 rows that are
// filled and raw-deflated side by side on worker threads and joined in order (every band but the last
// ends on a full flush). The band size is fixed, so the same rows always give the same bytes, whatever
// the number of processors. `level` is zlib's compression level (1 to 9). Empty for no rows or on failure.
QByteArray deflateRowBands(int height, qsizetype rowBytes, int level, const RowWriter& writeRow);

} // namespace dorvalink::engine
