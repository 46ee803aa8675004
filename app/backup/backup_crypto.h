#pragma once

// The cryptographic steps of an encrypted backup: Argon2id for the key, XChaCha20-Poly1305 for the
// archive. Blocking calls: callers run them on a worker.

#include "backup/backup_kdf_params.h"
#include "backup/secret_bytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace dorvalink::backup {

inline constexpr qsizetype kBackupSaltBytes = 16;
inline constexpr qsizetype kBackupNonceBytes = 24;
inline constexpr qsizetype kBackupKeyBytes = 32;
inline constexpr qsizetype kBackupTagBytes = 16;

// Makes sure libsodium is ready; safe to call from any thread, any number of times.
void ensureSodiumReady();

// 32 bytes of Argon2id (version 1.3) over the password, no secret, no associated data. Raises StateError
// when the library refuses (parameters, memory).
SecretBytes deriveBackupKey(const SecretBytes& password, QByteArrayView salt, const BackupKdfParams& params);

// The ciphertext followed by the 16-byte tag.
QByteArray sealBackupArchive(QByteArrayView plaintext, QByteArrayView associatedData, QByteArrayView nonce,
                             const SecretBytes& key);
// The plaintext, or none when the tag does not verify.
std::optional<QByteArray> openSealedBackupArchive(QByteArrayView sealed, QByteArrayView associatedData,
                                                  QByteArrayView nonce, const SecretBytes& key);

} // namespace dorvalink::backup
