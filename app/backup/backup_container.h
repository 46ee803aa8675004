#pragma once

// The "WSBACKUP" container that encrypts a backup's ZIP: magic, version byte 1, the header length as four
// big-endian bytes, the header (compact JSON with the Argon2id and cipher parameters, salt and nonce), then
// the XChaCha20-Poly1305 ciphertext of the ZIP and its 16-byte tag. The header bytes, exactly as stored,
// are the associated data.

#include "backup/backup_kdf_params.h"
#include "backup/random_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <QCoro/QCoroTask>

namespace dorvalink::backup {

inline constexpr QByteArrayView kBackupMagic{"WSBACKUP"};
inline constexpr char kBackupContainerVersion = 1;
inline constexpr qsizetype kMaxBackupHeaderBytes = 4096;
inline constexpr qsizetype kMaxBackupFileBytes = 16 * 1024 * 1024;
inline constexpr int kMinBackupPasswordCodePoints = 12;

// The one message for a wrong password; the import asks again only on it.
QString wrongBackupPasswordMessage();

// At least 8 bytes and the first 8 are the magic.
bool isEncryptedBackup(QByteArrayView file);

// Draws a new salt and nonce, derives the key with `params` and wraps the ZIP (key derivation and
// encryption on a worker).
QCoro::Task<QByteArray> encryptBackupContainer(QByteArray zip, QString password, BackupKdfParams params,
                                               RandomBytesSource random);

// The ZIP inside a container, after every check of its layout and header (on the calling thread) and the
// key derivation and authentication (on a worker). Refusals are FormatErrors with Korean messages; any
// failure that is not a format error becomes the wrong-password message.
QCoro::Task<QByteArray> decryptBackupContainer(QByteArray file, QString password);

} // namespace dorvalink::backup
