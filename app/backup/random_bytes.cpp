/*
 * Supplies random bytes from libsodium, making sure on each call that the library is ready before
 * it fills the buffer.
 */
#include "backup/random_bytes.h"

#include "backup/backup_crypto.h"

#include <sodium.h>

namespace dorvalink::backup {

RandomBytesSource secureRandomBytes()
{
    return [](qsizetype count) {
        ensureSodiumReady();
        QByteArray bytes(count, Qt::Uninitialized);
        randombytes_buf(bytes.data(), std::size_t(count));
        return bytes;
    };
}

} // namespace dorvalink::backup
