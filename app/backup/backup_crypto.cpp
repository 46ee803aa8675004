/*
 * Derives the backup key with Argon2id and seals or opens the archive with libsodium. The same
 * salt and parameters must be used in both directions to get the same key, and the same nonce and
 * associated data for the tag to verify. The functions share no state beyond the one-time
 * libsodium initialisation.
 */
#include "backup/backup_crypto.h"

#include "common/errors.h"

#include <argon2.h>
#include <sodium.h>

namespace dorvalink::backup {

void ensureSodiumReady()
{
    // The static runs sodium_init once, even with several threads arriving together. It returns 1
    // when already initialised, hence >= 0; a failure is remembered and raised on every later
    // call.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw StateError(QStringLiteral("libsodium could not be initialised"));
}

SecretBytes deriveBackupKey(const SecretBytes& password, QByteArrayView salt, const BackupKdfParams& params)
{
    SecretBytes key(kBackupKeyBytes);
    // Argon2 takes iterations before memory, the reverse of the field order in BackupKdfParams.
    const int result = argon2id_hash_raw(uint32_t(params.iterations), uint32_t(params.memoryKiB),
                                         uint32_t(params.parallelism), password.data(), password.size(),
                                         salt.data(), std::size_t(salt.size()), key.data(), key.size());
    if (result != ARGON2_OK)
        throw StateError(QStringLiteral("Argon2id failed: %1").arg(QLatin1String(argon2_error_message(result))));
    return key;
}

QByteArray sealBackupArchive(QByteArrayView plaintext, QByteArrayView associatedData, QByteArrayView nonce,
                             const SecretBytes& key)
{
    ensureSodiumReady();
    QByteArray sealed(plaintext.size() + kBackupTagBytes, Qt::Uninitialized);
    unsigned long long sealedLength = 0;
    // The call takes no lengths for nonce and key: they must be 24 and 32 bytes. 1000 bytes of
    // plaintext fill the 1016-byte buffer.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(sealed.data()), &sealedLength,
        reinterpret_cast<const unsigned char*>(plaintext.data()), std::size_t(plaintext.size()),
        reinterpret_cast<const unsigned char*>(associatedData.data()), std::size_t(associatedData.size()), nullptr,
        reinterpret_cast<const unsigned char*>(nonce.data()), key.data());
    sealed.resize(qsizetype(sealedLength));
    return sealed;
}

std::optional<QByteArray> openSealedBackupArchive(QByteArrayView sealed, QByteArrayView associatedData,
                                                  QByteArrayView nonce, const SecretBytes& key)
{
    ensureSodiumReady();
    // Without a whole tag the buffer size below would be negative.
    if (sealed.size() < kBackupTagBytes)
        return std::nullopt;
    QByteArray plaintext(sealed.size() - kBackupTagBytes, Qt::Uninitialized);
    unsigned long long plaintextLength = 0;
    const int result = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(plaintext.data()), &plaintextLength, nullptr,
        reinterpret_cast<const unsigned char*>(sealed.data()), std::size_t(sealed.size()),
        reinterpret_cast<const unsigned char*>(associatedData.data()), std::size_t(associatedData.size()),
        reinterpret_cast<const unsigned char*>(nonce.data()), key.data());
    // The buffer is dropped here, so unauthenticated plaintext never reaches the caller.
    if (result != 0)
        return std::nullopt;
    plaintext.resize(qsizetype(plaintextLength));
    return plaintext;
}

} // namespace dorvalink::backup
