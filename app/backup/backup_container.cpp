/*
 * Wraps a backup's ZIP in an encrypted container and unwraps it again. Writing draws salt and
 * nonce, builds the JSON header, then derives the key and seals on a worker; the same header bytes
 * go into the file and into the authentication. Reading checks the layout and header on the
 * calling thread first, so a malformed file is refused before the costly key derivation starts.
 * Both directions capture their inputs by value, so the worker depends on nothing in the suspended
 * coroutine.
 */
#include "backup/backup_container.h"

#include "backup/backup_crypto.h"
#include "backup/backup_reading.h"
#include "backup/secret_bytes.h"
#include "common/errors.h"
#include "common/json.h"
#include "common/text.h"
#include "common/worker_task.h"

#include <QtEndian>

#include <memory>

namespace dorvalink::backup {

namespace {

constexpr qsizetype kFixedPrefixBytes = 13; // magic, version byte, header length
constexpr qsizetype kMaxArchiveBytes = kMaxBackupFileBytes;
constexpr char kKdfName[] = "argon2id";
constexpr char kCipherName[] = "xchacha20-poly1305";

// Returned only once every header check has passed. The length of `bytes` also locates the
// ciphertext, which starts right behind it.
struct ContainerHeader {
    QByteArray bytes; // as stored: the associated data
    BackupKdfParams params;
    QByteArray salt;
    QByteArray nonce;
};

QString damagedEncryptionInfo() { return QStringLiteral("손상된 백업 암호화 정보입니다."); }

// `params` must lie within the ranges readContainerHeader accepts, because they are written
// unchecked and a value outside them gives a file that cannot be read back.
QByteArray headerJson(const BackupKdfParams& params, const QByteArray& salt, const QByteArray& nonce)
{
    Json header = Json::object();
    header["kdf"] = kKdfName;
    header["memoryKiB"] = params.memoryKiB;
    header["iterations"] = params.iterations;
    header["parallelism"] = params.parallelism;
    header["salt"] = salt.toBase64().toStdString();
    header["cipher"] = kCipherName;
    header["nonce"] = nonce.toBase64().toStdString();
    return dumpJsonUtf8(header);
}

QByteArray decodeBase64Field(const Json& header, const char* key, qsizetype expectedBytes)
{
    // A character outside Latin-1 becomes '?', which is not in the base64 alphabet, so the strict
    // decoding below refuses it too.
    const QString text = readRequiredText(header, key);
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding
                                                                             | QByteArray::AbortOnBase64DecodingErrors);
    // The exact size matters because the cipher call takes the nonce without a length. A 16-byte
    // salt is 24 base64 characters.
    if (!decoded || decoded.decoded.size() != expectedBytes)
        throw FormatError(damagedEncryptionInfo());
    return decoded.decoded;
}

// Checks, in order: password length, version, length, header bounds, header content.
ContainerHeader readContainerHeader(const QByteArray& file, const QString& password)
{
    // encryptBackupContainer does not apply this minimum, so its caller has to; a backup written
    // with a shorter password would be refused here.
    if (codePointLength(password) < kMinBackupPasswordCodePoints)
        throw FormatError(wrongBackupPasswordMessage());
    if (file.size() <= kBackupMagic.size())
        throw FormatError(wrongBackupPasswordMessage()); // the version byte lies past the end
    if (file.at(kBackupMagic.size()) != kBackupContainerVersion)
        throw FormatError(QStringLiteral("지원하지 않는 백업 암호화 버전입니다."));
    if (file.size() < kFixedPrefixBytes)
        throw FormatError(QStringLiteral("손상된 백업입니다."));
    const quint32 headerLength = qFromBigEndian<quint32>(file.constData() + kBackupMagic.size() + 1);
    // Negative for a short file: 20 bytes give 20 - 13 - 16 = -9. The comparison below is
    // therefore made in signed qsizetype, where every header length exceeds it.
    const qsizetype available = file.size() - kFixedPrefixBytes - kBackupTagBytes;
    if (headerLength == 0 || headerLength > quint32(kMaxBackupHeaderBytes) || qsizetype(headerLength) > available)
        throw FormatError(damagedEncryptionInfo());

    ContainerHeader header;
    // Kept as stored, since dumping the parsed JSON again could change spacing or key order and
    // the tag would no longer verify.
    header.bytes = file.mid(kFixedPrefixBytes, qsizetype(headerLength));
    const Json json = decodeBackupJsonObject(header.bytes);
    const Json* kdf = jsonMember(json, "kdf");
    const Json* cipher = jsonMember(json, "cipher");
    if (kdf == nullptr || *kdf != kKdfName || cipher == nullptr || *cipher != kCipherName)
        throw FormatError(QStringLiteral("지원하지 않는 백업 암호화 방식입니다."));
    // These limits cap the work a file can demand, at most 128 MiB and 10 passes. They must hold
    // before derivation, because the header is authenticated only with the key that these values
    // produce.
    header.params.memoryKiB = readIntInRange(json, "memoryKiB", 8192, 131072);
    header.params.iterations = readIntInRange(json, "iterations", 1, 10);
    header.params.parallelism = readIntInRange(json, "parallelism", 1, 8);
    header.salt = decodeBase64Field(json, "salt", kBackupSaltBytes);
    header.nonce = decodeBase64Field(json, "nonce", kBackupNonceBytes);
    return header;
}

// A 200-byte header gives a 213-byte prefix whose length field is 00 00 00 C8.
QByteArray containerPrefix(const QByteArray& header)
{
    QByteArray prefix;
    prefix.reserve(kFixedPrefixBytes + header.size());
    prefix.append(kBackupMagic);
    prefix.append(kBackupContainerVersion);
    char length[4];
    qToBigEndian<quint32>(quint32(header.size()), length);
    // The explicit count is needed because the length contains zero bytes and has no terminator.
    prefix.append(length, 4);
    prefix.append(header);
    return prefix;
}

} // namespace

QString wrongBackupPasswordMessage() { return QStringLiteral("암호가 맞지 않거나 백업 파일이 손상되었습니다."); }

// decryptBackupContainer does not compare the magic itself, so callers make this test first.
bool isEncryptedBackup(QByteArrayView file) { return file.startsWith(kBackupMagic); }

QCoro::Task<QByteArray> encryptBackupContainer(QByteArray zip, QString password, BackupKdfParams params,
                                               RandomBytesSource random)
{
    const QByteArray salt = random(kBackupSaltBytes);
    const QByteArray nonce = random(kBackupNonceBytes);
    // Checked before use because sealing reads 24 nonce bytes whatever the array holds.
    if (salt.size() != kBackupSaltBytes || nonce.size() != kBackupNonceBytes)
        throw StateError(QStringLiteral("The random source gave the wrong number of bytes"));
    const QByteArray header = headerJson(params, salt, nonce);
    // Shared so that a copy of the lambda copies a pointer and not the password bytes.
    auto secret = std::make_shared<SecretBytes>(SecretBytes::fromUtf8(password));
    auto seal = [zip, header, salt, nonce, params, secret]() -> QByteArray {
        const SecretBytes key = deriveBackupKey(*secret, salt, params);
        return containerPrefix(header) + sealBackupArchive(zip, header, nonce, key);
    };
    auto sealing = runOnWorker(std::move(seal));
    QByteArray container = co_await std::move(sealing);
    co_return container;
}

QCoro::Task<QByteArray> decryptBackupContainer(QByteArray file, QString password)
{
    try {
        const ContainerHeader header = readContainerHeader(file, password);
        // With a 200-byte header the ciphertext starts at 213. The header check left at least the
        // 16 tag bytes after it.
        const qsizetype sealedStart = kFixedPrefixBytes + header.bytes.size();
        auto secret = std::make_shared<SecretBytes>(SecretBytes::fromUtf8(password));
        auto open = [file, header, sealedStart, secret]() -> std::optional<QByteArray> {
            const SecretBytes key = deriveBackupKey(*secret, header.salt, header.params);
            return openSealedBackupArchive(QByteArrayView(file).sliced(sealedStart), header.bytes, header.nonce, key);
        };
        auto opening = runOnWorker(std::move(open));
        std::optional<QByteArray> zip = co_await std::move(opening);
        // A wrong password and altered bytes both show up as a tag that does not verify, so one
        // message covers both.
        if (!zip)
            throw FormatError(wrongBackupPasswordMessage());
        if (zip->size() > kMaxArchiveBytes)
            throw FormatError(QStringLiteral("백업 내용이 허용 크기를 넘습니다."));
        QByteArray archive = std::move(*zip);
        co_return archive;
    } catch (const FormatError&) {
        // Keeps the specific refusal; without this clause the next one would replace it with the
        // wrong-password message.
        throw;
    } catch (...) {
        throw FormatError(wrongBackupPasswordMessage());
    }
}

} // namespace dorvalink::backup
