// Files from outside: every damaged, foreign or hostile backup is refused with its user message, never
// read out of bounds and never inflated past what its archive declares.

#include "backup_fixtures.h"

#include "backup/backup_container.h"
#include "backup/backup_manifest.h"
#include "support/run_task.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace dorvalink::backup::test {
namespace {

using data::WorkspaceBackupKind;
using data::WorkspaceBundle;

// A wrong password, a missing one and changed encrypted bytes share this text, because failed
// authentication cannot tell a bad key from bad data.
const QString kWrongPassword = QStringLiteral("암호가 맞지 않거나 백업 파일이 손상되었습니다.");
const QString kZipDamaged = QStringLiteral("ZIP 백업 파일이 손상되었습니다.");
const QString kNotAllowed = QStringLiteral("백업 ZIP에 허용되지 않은 항목이 있습니다.");
const QString kJsonDamaged = QStringLiteral("백업 JSON이 손상되었습니다.");
const QString kEncryptionInfo = QStringLiteral("손상된 백업 암호화 정보입니다.");
const QString kTooBig = QStringLiteral("압축을 푼 백업 크기가 허용 범위를 넘습니다.");

// A share bundle with a task is refused by validation, so the parts that belong to a full bundle
// are removed before normalizing. The plain archives below need this kind, as a full backup
// without encryption is refused.
WorkspaceBundle shareBundle()
{
    WorkspaceBundle bundle = sampleBundle();
    bundle.kind = WorkspaceBackupKind::share;
    bundle.taskRecipientIds.clear();
    bundle.lastSettings.reset();
    return normalizeBundleForBackup(bundle);
}

QByteArray shareWorkspace() { return workspaceJsonOf(shareBundle()); }
// shareWorkspace() is run anew for the manifest and for the archive. Both runs must give the same
// bytes, or the digest in the manifest would not fit the workspace packed beside it.
Json shareManifest() { return manifestFor(shareWorkspace(), shareBundle()); }
QByteArray shareArchive() { return archiveOf(shareManifest(), shareWorkspace()); }

QByteArray container(const Json& header, const QByteArray& zip = shareArchive())
{
    // The key comes from the default parameters, whatever the header claims, so a header with
    // edited values is still sealed under kFastKdf.
    return sealContainer(zip, dumpJsonUtf8(header));
}

QByteArray withHeaderLength(QByteArray file, quint32 length)
{
    // The length sits at byte 9, after 8 magic bytes and the version byte. The file was passed by
    // value, so the caller's copy stays whole.
    qToBigEndian<quint32>(length, file.data() + 9);
    return file;
}

QByteArray flipped(QByteArray bytes, qsizetype index)
{
    bytes[index] = char(bytes[index] ^ 0x01);
    return bytes;
}

QByteArray withManifest(const std::function<void(Json&)>& change)
{
    Json manifest = shareManifest();
    // The edit comes after the digest and counts were computed and the workspace stays as it was,
    // so the refusal is caused by the edited field.
    change(manifest);
    return archiveOf(manifest, shareWorkspace());
}

QByteArray withHeader(const std::function<void(Json&)>& change)
{
    Json header = containerHeader();
    // Edited before sealing, so the encrypted part belongs to the changed header and its content
    // is what gets refused, not a failed authentication.
    change(header);
    return container(header);
}

QByteArray nested(int depth)
{
    // The brackets are balanced, so this is valid JSON and its syntax gives no reason to call it
    // damaged: depth 300 gives 300 lists inside one object, 301 levels.
    return QByteArray("{\"a\":") + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

struct HostileCase {
    const char* name;
    QByteArray file;
    std::optional<QString> password;
    QString message;
};

TEST(HostileBackupTest, EveryDamagedOrForeignFileGivesItsMessage)
{
    const QByteArray valid = container(containerHeader());
    const quint32 headerLength = qFromBigEndian<quint32>(valid.constData() + 9);
    // Magic (8), version (1) and length (4) make 13, so a 180-byte header puts the first encrypted
    // byte at 193. Adding 5 lands inside the encrypted archive, while the file's last byte belongs
    // to the tag.
    const qsizetype cipherStart = 13 + qsizetype(headerLength);

    // Honest entries that the rows copy and bend. Two declared sizes of 0xFFFFFF00 add up to
    // 0x1FFFFFE00, which needs more than 32 bits; cut to a signed 32-bit number the sum would be
    // -512 and look small.
    ZipFixtureEntry manifestEntry{"manifest.json", dumpJsonUtf8(shareManifest())};
    ZipFixtureEntry workspaceEntry{"workspace.json", shareWorkspace()};
    // Hands the change a copy, so the rows do not affect each other. The manifest keeps the digest
    // of the unchanged workspace, which does not matter as long as the archive is refused earlier.
    const auto zipWith = [&](std::function<void(ZipFixtureEntry&)> change) {
        ZipFixtureEntry changed = workspaceEntry;
        change(changed);
        return buildZip({manifestEntry, changed});
    };
    QList<ZipFixtureEntry> manyEntries;
    for (int i = 0; i < 5000; ++i)
        manyEntries.append({QByteArray("e") + QByteArray::number(i), QByteArray("x")});

    // Containers carry kPassword and the plain archives no password, so archive rows reach the ZIP
    // and manifest checks without a key derivation. The version 2 rows fix an order: a short or
    // missing password is reported before the unknown version. The row cut inside the length gives
    // its size of 11 explicitly because the text holds zero bytes, where a plain conversion would
    // stop.
    const HostileCase cases[] = {
        // Size and container framing.
        {"empty file", QByteArray(), kPassword, "백업 파일 크기가 허용 범위를 벗어났습니다."},
        {"16 MiB + 1", QByteArray(16 * 1024 * 1024 + 1, 'x'), kPassword, "백업 파일 크기가 허용 범위를 벗어났습니다."},
        {"16 MiB exactly passes the size check", QByteArray(16 * 1024 * 1024, 'x'), kPassword, kZipDamaged},
        {"magic alone", "WSBACKUP", kPassword, kWrongPassword},
        {"version 2", "WSBACKUP\x02", kPassword, "지원하지 않는 백업 암호화 버전입니다."},
        {"version 2, short password", "WSBACKUP\x02", QStringLiteral("short"), kWrongPassword},
        {"version 2, no password", "WSBACKUP\x02", std::nullopt, kWrongPassword},
        {"cut inside the length", QByteArray("WSBACKUP\x01\x00\x00", 11), kPassword, "손상된 백업입니다."},
        {"header length 0", withHeaderLength(valid, 0), kPassword, kEncryptionInfo},
        {"header length 4097", withHeaderLength(valid, 4097), kPassword, kEncryptionInfo},
        {"header longer than the file", withHeaderLength(valid, quint32(valid.size())), kPassword, kEncryptionInfo},
        {"magic changed: a plain file", flipped(valid, 0), kPassword, kZipDamaged},
        // Header content.
        {"header not JSON", sealContainer(shareArchive(), "{kdf"), kPassword, kJsonDamaged},
        {"header a list", sealContainer(shareArchive(), "[1]"), kPassword, kJsonDamaged},
        {"header not UTF-8", sealContainer(shareArchive(), "{\"kdf\":\"\xff\"}"), kPassword, kJsonDamaged},
        {"header nested past the cap", sealContainer(shareArchive(), nested(300)), kPassword, kJsonDamaged},
        {"other kdf", withHeader([](Json& h) { h["kdf"] = "scrypt"; }), kPassword, "지원하지 않는 백업 암호화 방식입니다."},
        {"other cipher", withHeader([](Json& h) { h.erase("cipher"); }), kPassword, "지원하지 않는 백업 암호화 방식입니다."},
        {"memory above the range", withHeader([](Json& h) { h["memoryKiB"] = 131073; }), kPassword,
         "memoryKiB 값이 허용 범위를 벗어났습니다."},
        {"memory as a real", withHeader([](Json& h) { h["memoryKiB"] = 65536.0; }), kPassword,
         "memoryKiB 값이 허용 범위를 벗어났습니다."},
        {"iterations 0", withHeader([](Json& h) { h["iterations"] = 0; }), kPassword, "iterations 값이 허용 범위를 벗어났습니다."},
        {"parallelism as text", withHeader([](Json& h) { h["parallelism"] = "4"; }), kPassword,
         "parallelism 값이 허용 범위를 벗어났습니다."},
        {"salt missing", withHeader([](Json& h) { h.erase("salt"); }), kPassword, "salt 값이 없습니다."},
        {"salt of 15 bytes", withHeader([](Json& h) { h["salt"] = QByteArray(15, 's').toBase64().toStdString(); }),
         kPassword, kEncryptionInfo},
        {"nonce not Base64", withHeader([](Json& h) { h["nonce"] = "not*base64"; }), kPassword, kEncryptionInfo},
        // Authentication.
        {"wrong password", valid, QStringLiteral("a wrong password"), kWrongPassword},
        {"11 code points", valid, QStringLiteral("12345678901"), kWrongPassword},
        {"no password", valid, std::nullopt, kWrongPassword},
        {"a changed header digit", sealContainer(shareArchive(), dumpJsonUtf8(containerHeader())).replace(
                                       "\"iterations\":1", "\"iterations\":2"),
         kPassword, kWrongPassword},
        {"a changed ciphertext byte", flipped(valid, cipherStart + 5), kPassword, kWrongPassword},
        {"a changed tag byte", flipped(valid, valid.size() - 1), kPassword, kWrongPassword},
        // The archive.
        {"not a ZIP", "PK but nothing else", std::nullopt, kZipDamaged},
        {"a third entry", buildZip({manifestEntry, workspaceEntry, {"notes.txt", "x"}}), std::nullopt, kNotAllowed},
        {"one entry", buildZip({manifestEntry}), std::nullopt, kNotAllowed},
        {"many entries", buildZip(manyEntries), std::nullopt, kNotAllowed},
        {"a directory entry", zipWith([](ZipFixtureEntry& e) { e.unixMode = 040755; }), std::nullopt, kNotAllowed},
        {"a directory name", buildZip({manifestEntry, {"workspace.json/", {}}}), std::nullopt, kNotAllowed},
        {"a symbolic link", zipWith([](ZipFixtureEntry& e) { e.unixMode = 0120777; }), std::nullopt, kNotAllowed},
        {"a parent path", zipWith([](ZipFixtureEntry& e) { e.name = "../workspace.json"; }), std::nullopt, kNotAllowed},
        {"an absolute path", zipWith([](ZipFixtureEntry& e) { e.name = "/workspace.json"; }), std::nullopt, kNotAllowed},
        {"two manifests", buildZip({manifestEntry, manifestEntry}), std::nullopt, "workspace.json 항목이 없습니다."},
        {"20 MiB declared twice", buildZip({manifestEntry.declaring(20u << 20), workspaceEntry.declaring(20u << 20)}),
         std::nullopt, kTooBig},
        {"sizes near 4 GiB each", buildZip({manifestEntry.declaring(0xFFFFFF00u), workspaceEntry.declaring(0xFFFFFF00u)}),
         std::nullopt, kTooBig},
        {"inflates far past its declared size",
         zipWith([&](ZipFixtureEntry& e) {
             // 64 MiB of spaces shrink to a small stream, yet the entry declares 100 bytes. The
             // point is to stop once the output passes 100, not after the full 67,108,864 bytes
             // have been unpacked.
             e.storedData = rawDeflate(QByteArray(64 << 20, ' '));
             e.declaredSize = 100;
         }),
         std::nullopt, kZipDamaged},
        {"inflates to fewer bytes than declared", zipWith([](ZipFixtureEntry& e) { e.declaredSize = quint32(e.content.size() + 1); }),
         std::nullopt, kZipDamaged},
        {"a wrong CRC", zipWith([](ZipFixtureEntry& e) { e.declaredCrc = 12345; }), std::nullopt, kZipDamaged},
        // The manifest.
        {"manifest not JSON", buildZip({{"manifest.json", "{"}, workspaceEntry}), std::nullopt, kJsonDamaged},
        {"manifest nested past the cap", buildZip({{"manifest.json", nested(300)}, workspaceEntry}), std::nullopt, kJsonDamaged},
        {"another format", withManifest([](Json& m) { m["format"] = "zip"; }), std::nullopt, "dorvalink 백업 파일이 아닙니다."},
        {"schema 0", withManifest([](Json& m) { m["schemaVersion"] = 0; }), std::nullopt, "지원하지 않는 구버전 백업입니다."},
        {"schema 2", withManifest([](Json& m) { m["schemaVersion"] = 2; }), std::nullopt, "더 새로운 버전에서 만든 백업은 가져올 수 없습니다."},
        {"schema 1.0", withManifest([](Json& m) { m["schemaVersion"] = 1.0; }), std::nullopt, "더 새로운 버전에서 만든 백업은 가져올 수 없습니다."},
        {"schema \"1\"", withManifest([](Json& m) { m["schemaVersion"] = "1"; }), std::nullopt, "더 새로운 버전에서 만든 백업은 가져올 수 없습니다."},
        {"schema missing", withManifest([](Json& m) { m.erase("schemaVersion"); }), std::nullopt, "더 새로운 버전에서 만든 백업은 가져올 수 없습니다."},
        {"another kind", withManifest([](Json& m) { m["kind"] = "partial"; }), std::nullopt, "지원하지 않는 백업 종류입니다."},
        {"a plain full backup", withManifest([](Json& m) { m["kind"] = "full"; }), std::nullopt, "암호화되지 않은 전체 백업은 가져올 수 없습니다."},
        {"no creation time", withManifest([](Json& m) { m["createdAt"] = "  "; }), std::nullopt, "createdAt 값이 없습니다."},
        {"a bad creation time", withManifest([](Json& m) { m["createdAt"] = "yesterday"; }), std::nullopt, "백업 생성 시각이 잘못되었습니다."},
        {"digest in upper case", withManifest([](Json& m) { m["workspaceSha256"] = sha256Hex(shareWorkspace()).toUpper().toStdString(); }),
         std::nullopt, "백업 내용의 무결성 검사가 실패했습니다."},
        {"digest missing", withManifest([](Json& m) { m.erase("workspaceSha256"); }), std::nullopt, "workspaceSha256 값이 없습니다."},
        {"counts a list", withManifest([](Json& m) { m["counts"] = Json::array(); }), std::nullopt, "백업 항목 수 정보가 없습니다."},
        {"counts without task", withManifest([](Json& m) { m["counts"].erase("taskRecipients"); }), std::nullopt,
         "백업 항목 수 정보가 실제 내용과 다릅니다."},
        {"counts that differ", withManifest([](Json& m) { m["counts"]["contacts"] = 4; }), std::nullopt,
         "백업 항목 수 정보가 실제 내용과 다릅니다."},
        {"no version text", withManifest([](Json& m) { m.erase("createdByVersion"); }), std::nullopt, "createdByVersion 값이 없습니다."},
        // workspace.json.
        {"workspace nested past the cap",
         [] {
             const QByteArray workspace = nested(300);
             Json manifest = shareManifest();
             // The digest is made for the nested bytes; with the old one the integrity check could
             // answer first and the JSON reader would not be reached.
             manifest["workspaceSha256"] = sha256Hex(workspace).toStdString();
             return archiveOf(manifest, workspace);
         }(),
         std::nullopt, kJsonDamaged},
        {"workspace not UTF-8",
         [] {
             QByteArray workspace = shareWorkspace();
             // 0xC0 cannot occur in UTF-8, so the text is invalid although the JSON around it is
             // unharmed. The second escape ends at g, which is no hex digit.
             workspace.replace("Design", "Des\xc0\xafgn");
             Json manifest = shareManifest();
             manifest["workspaceSha256"] = sha256Hex(workspace).toStdString();
             return archiveOf(manifest, workspace);
         }(),
         std::nullopt, kJsonDamaged},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openingError(c.file, c.password), c.message);
    }
}

TEST(HostileBackupTest, AHeaderOf4096BytesAndTheWidestMemoryAreAccepted)
{
    QByteArray header = dumpJsonUtf8(containerHeader());
    // Spaces behind the closing brace are legal JSON and bring the header to exactly 4096 bytes;
    // the table refuses 4097. The padded bytes are what gets sealed, so header and sealed part
    // agree.
    header.append(QByteArray(4096 - header.size(), ' '));
    EXPECT_EQ(openingError(sealContainer(shareArchive(), header), kPassword), "<no error>");

    // 131072 is accepted here and 131073 is refused in the table, which fixes the limit. The
    // parameters go into both the header and the key derivation, since the reader has to arrive at
    // the same key from the header.
    const BackupKdfParams widest{131072, 1, 1};
    const QByteArray salt(16, 's');
    const QByteArray nonce(24, 'n');
    const QByteArray file =
        sealContainer(shareArchive(), dumpJsonUtf8(containerHeader(widest, salt, nonce)), kPassword, widest, salt, nonce);
    EXPECT_EQ(openingError(file, kPassword), "<no error>");
}

// Every prefix of a valid file fails with the message its length calls for, and reads nothing beyond it.
// The openings run side by side: each prefix past the header costs a key derivation.
TEST(HostileBackupTest, AValidFileCutAtEveryLength)
{
    WorkspaceBundle empty;
    empty.kind = WorkspaceBackupKind::share;
    const QByteArray workspace = workspaceJsonOf(empty);
    const QByteArray zip = archiveOf(manifestFor(workspace, empty), workspace);
    ASSERT_EQ(openingError(zip), "<no error>");
    // Starts at 1 because an empty file gets the size message. A ZIP closes with its end record,
    // so each of these cuts damages that record.
    for (qsizetype length = 1; length < zip.size(); ++length) {
        SCOPED_TRACE(length);
        ASSERT_EQ(openingError(zip.left(length)), kZipDamaged);
    }

    const QByteArray file = container(containerHeader(), zip);
    const qsizetype headerEnd = 13 + qsizetype(qFromBigEndian<quint32>(file.constData() + 9));
    std::vector<QCoro::Task<QString>> openings;
    // The vector is filled before the first task is awaited, so the openings can overlap. Each
    // coroutine owns its prefix, as left() gives a separate byte array that is moved into the
    // parameter.
    for (qsizetype length = 0; length < file.size(); ++length)
        openings.push_back(openingErrorTask(file.left(length), kPassword));
    // The captures live in the lambda object and not in the coroutine, so it is kept in a named
    // variable that outlasts the run. Awaiting in order makes messages[length] belong to the
    // prefix of that length.
    auto collect = [&]() -> QCoro::Task<QStringList> {
        QStringList messages;
        for (QCoro::Task<QString>& opening : openings)
            messages.append(co_await std::move(opening));
        co_return messages;
    };
    const QStringList messages = dorvalink::test::runTask(collect());

    for (qsizetype length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(length);
        // Stays for length 8, the magic alone, and from headerEnd + 16 on, where there are enough
        // bytes for a 16-byte tag and authentication fails. With headerEnd at 193, lengths 13 to
        // 208 give the encryption-info text and 209 onwards this one.
        QString expected = kWrongPassword;
        // Lengths 1 to 7 lack the full magic and are taken for a plain ZIP; 9 to 12 end before the
        // four length bytes are complete.
        if (length == 0)
            expected = "백업 파일 크기가 허용 범위를 벗어났습니다.";
        else if (length < 8)
            expected = kZipDamaged;
        else if (length > 8 && length < 13)
            expected = "손상된 백업입니다.";
        else if (length >= 13 && length < headerEnd + 16)
            expected = kEncryptionInfo;
        ASSERT_EQ(messages[length], expected);
    }
}

} // namespace
} // namespace dorvalink::backup::test
