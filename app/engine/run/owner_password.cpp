/*
 * Makes a random password with libsodium and wipes the raw bytes once their hex form exists.
 */
#include "engine/run/owner_password.h"

#include "common/errors.h"

#include <QByteArray>

#include <sodium.h>

namespace dorvalink::engine {

QString newOwnerPassword()
{
    // A repeated call returns 1, so only negative results are failures.
    if (sodium_init() < 0)
        throw StateError(QStringLiteral("The secure random source is not available"));
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    const QString password = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
    sodium_memzero(bytes, sizeof bytes);
    return password;
}

} // namespace dorvalink::engine
