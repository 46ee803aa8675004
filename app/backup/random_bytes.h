#pragma once

#include <QByteArray>

#include <functional>

namespace dorvalink::backup {

// Gives `count` bytes for salts and nonces. The app draws them from the system's secure source; tests hand
// in their own.
using RandomBytesSource = std::function<QByteArray(qsizetype count)>;

RandomBytesSource secureRandomBytes();

} // namespace dorvalink::backup
