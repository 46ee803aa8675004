/*
 * Names font content by its digest; empty but present bytes are hashed too, so only an absent
 * value gives the dash.
 */
#include "engine/fonts/font_content_hash.h"

#include <QCryptographicHash>

namespace dorvalink::engine {

QString fontContentHash(const std::optional<QByteArray>& fontBytes)
{
    if (!fontBytes)
        return QStringLiteral("-");
    return QString::fromLatin1(QCryptographicHash::hash(*fontBytes, QCryptographicHash::Sha256).toHex());
}

} // namespace dorvalink::engine
