#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace dorvalink::engine {

// The SHA-256 digest of font bytes as 64 lowercase hexadecimal digits; "-" when there are no bytes.
// Names a font's content in the stamp-image key and in the font registrations.
QString fontContentHash(const std::optional<QByteArray>& fontBytes);

} // namespace dorvalink::engine
