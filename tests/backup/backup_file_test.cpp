// Writing backups and reading them back: the container and archive layout, what workspace.json holds, and
// what the writer refuses.

#include "backup_fixtures.h"

#include "backup/backup_container.h"
#include "backup/backup_manifest.h"
#include "backup/backup_zip.h"
#include "backup/workspace_backup_file.h"
#include "support/run_task.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace dorvalink::backup::test {
namespace {

using data::WorkspaceBackupKind;
using data::WorkspaceBundle;
using dorvalink::test::runTask;

// The version is fixed here because the tests compare it with the one read back from the file.
QByteArray encode(const WorkspaceBackupService& service, const WorkspaceBundle& bundle,
                  const std::optional<QString>& password)
{
    return runTask(service.encodeWorkspaceBackup(bundle, QStringLiteral("1.0.2+100"), password));
}

OpenedBackup open(const QByteArray& file, const std::optional<QString>& password)
{
    return runTask(openWorkspaceBackup(file, password));
}

TEST(BackupFileTest, AFullBackupComesBackAsTheNormalisedBundle)
{
    const WorkspaceBundle bundle = sampleBundle();
    const QByteArray file = encode(fastService(), bundle, kPassword);
    // The container is checked first, so a file written without encryption is not mistaken for a
    // successful round trip.
    ASSERT_TRUE(isEncryptedBackup(file));

    const OpenedBackup opened = open(file, kPassword);
    EXPECT_TRUE(opened.encrypted);
    EXPECT_EQ(opened.createdByVersion, "1.0.2+100");
    EXPECT_EQ(opened.sourcePlatform, "Linux");

    // Font paths are not carried; groups come back in id order, with their members and children sorted.
    WorkspaceBundle expected = normalizeBundleForBackup(bundle);
    // Only the groups are replaced by hand: g-design is spelled out in its sorted form, so the
    // order is checked against literal values and not just against the normaliser's own output.
    expected.library = data::ContactLibrary(bundle.library.contacts,
                                            {data::ContactGroup("g-design", "Design", false, {"c2", "c3"}),
                                             *bundle.library.groups.find("g-team")});
    EXPECT_EQ(opened.bundle, expected);
    // The expected bundle comes from the same normaliser, so equality alone would not show that
    // font paths are dropped. These two lines check it directly.
    EXPECT_FALSE(opened.bundle.presets[0].settings.fontPath.has_value());
    EXPECT_FALSE(opened.bundle.lastSettings->fontPath.has_value());
}

TEST(BackupFileTest, AShareBackupWithoutPasswordIsAPlainZipThatOpensWithoutOne)
{
    WorkspaceBundle bundle = sampleBundle();
    // The sample is turned into a share by changing its kind and emptying the task recipients and
    // last settings, leaving the library and presets to carry.
    bundle.kind = WorkspaceBackupKind::share;
    bundle.taskRecipientIds.clear();
    bundle.lastSettings.reset();
    const QByteArray file = encode(fastService(), bundle, std::nullopt);
    // These four bytes open a ZIP's first local file header, so the archive lies bare, with no
    // container around it.
    ASSERT_TRUE(file.startsWith("PK\x03\x04"));

    const OpenedBackup opened = open(file, std::nullopt);
    EXPECT_FALSE(opened.encrypted);
    EXPECT_EQ(opened.bundle.kind, WorkspaceBackupKind::share);
    EXPECT_EQ(opened.bundle.library.contacts, bundle.library.contacts);
}

TEST(BackupFileTest, TheContainerHasTheFixedLayoutAndAFreshSaltAndNonceEveryTime)
{
    const WorkspaceBackupService service = fastService();
    const QByteArray first = encode(service, sampleBundle(), kPassword);
    const QByteArray second = encode(service, sampleBundle(), kPassword);

    // The fixed prefix is 13 bytes: 8 of magic, 1 of version and 4 of header length. The size is
    // checked first because the reads below index straight into it.
    ASSERT_GT(first.size(), 13);
    EXPECT_EQ(first.left(8), "WSBACKUP");
    EXPECT_EQ(first.at(8), 1);
    // The length is big-endian and starts at offset 9, right after the version byte at offset 8.
    // The JSON header follows at offset 13.
    const quint32 headerLength = qFromBigEndian<quint32>(first.constData() + 9);
    const QByteArray header = first.mid(13, headerLength);
    // The header is compared byte for byte, salt and nonce included, which works only because the
    // fast service supplies predictable values for a first file.
    EXPECT_EQ(header, "{\"kdf\":\"argon2id\",\"memoryKiB\":8192,\"iterations\":1,\"parallelism\":1,"
                      "\"salt\":\"AAECAwQFBgcICQoLDA0ODw==\",\"cipher\":\"xchacha20-poly1305\","
                      "\"nonce\":\"EBESExQVFhcYGRobHB0eHyAhIiMkJSYn\"}");

    // 29 + H + n: the ciphertext is exactly as long as the ZIP inside.
    const QByteArray zip = runTask(decryptBackupContainer(first, kPassword));
    // 29 is the 13-byte prefix plus the 16-byte Poly1305 tag. The cipher is a stream cipher and
    // adds no padding, so the rest is the header and the ZIP's own length.
    EXPECT_EQ(first.size(), 29 + qsizetype(headerLength) + zip.size());

    EXPECT_NE(first, second);
    const QByteArray secondZip = runTask(decryptBackupContainer(second, kPassword));
    // Only workspace.json is compared, because the manifest beside it carries a creation time that
    // may differ between the two files.
    EXPECT_EQ(readRequiredEntry(readBackupZip(zip), "workspace.json"),
              readRequiredEntry(readBackupZip(secondZip), "workspace.json"));
}

TEST(BackupFileTest, TheArchiveHoldsTwoDeflatedRegularFilesAndCompactJson)
{
    WorkspaceBundle bundle = sampleBundle();
    const QByteArray zip = runTask(decryptBackupContainer(encode(fastService(), bundle, kPassword), kPassword));
    const BackupArchive archive = readBackupZip(zip);
    ASSERT_EQ(archive.entries.size(), 2);
    EXPECT_EQ(archive.entries[0].name, "manifest.json");
    EXPECT_EQ(archive.entries[1].name, "workspace.json");

    // Central directory: method 8 (deflate), made on Unix, mode 0100644.
    const qsizetype directory = zip.indexOf("PK\x01\x02");
    // A missing record would give -1 and make the offsets below read the wrong bytes, so the test
    // stops here.
    ASSERT_GE(directory, 0);
    // Offsets count from the record's signature: the method is at 10, the host system at 5 (3
    // means Unix), and the external attributes at 38, whose upper 16 bits hold the Unix mode. ZIP
    // numbers are little-endian, unlike the container's header length.
    EXPECT_EQ(qFromLittleEndian<quint16>(zip.constData() + directory + 10), 8);
    EXPECT_EQ(quint8(zip.at(directory + 5)), 3);
    EXPECT_EQ(qFromLittleEndian<quint32>(zip.constData() + directory + 38) >> 16, 0100644u);

    const QByteArray workspace = archive.entries[1].bytes;
    EXPECT_EQ(workspace, workspaceJsonOf(bundle));
    EXPECT_TRUE(workspace.startsWith("{\"contacts\":[{\"id\":\"c1\""));
    EXPECT_TRUE(workspace.contains("{\"id\":\"g-design\",\"name\":\"Design\",\"contacts\":[\"c2\",\"c3\"],\"children\":[]}"));
    // Task recipients keep the order they were given, c2 before c1, whereas group members are
    // sorted.
    EXPECT_TRUE(workspace.contains("\"taskRecipientIds\":[\"c2\",\"c1\"]"));
    EXPECT_FALSE(workspace.contains("fontPath"));

    const Json manifest = parseJson(archive.entries[0].bytes);
    // The keys are gathered in the order the parsed manifest yields them, so the comparison below
    // fixes their order as well as their names.
    const QStringList keys = [&] {
        QStringList names;
        for (const auto& item : manifest.items())
            names.append(QString::fromStdString(item.key()));
        return names;
    }();
    EXPECT_EQ(keys, (QStringList{"format", "schemaVersion", "kind", "createdAt", "createdByVersion", "sourcePlatform",
                                 "workspaceSha256", "counts"}));
    EXPECT_EQ(manifest["counts"].dump(), R"({"contacts":3,"groups":2,"presets":2,"taskRecipients":2})");
    EXPECT_TRUE(QString::fromStdString(manifest["createdAt"].get<std::string>()).endsWith("Z"));
    // The hash is taken over the exact stored bytes of workspace.json, so even a change of spacing
    // or key order would alter it.
    EXPECT_EQ(manifest["workspaceSha256"].get<std::string>(), sha256Hex(workspace).toStdString());
}

TEST(BackupFileTest, TheWriterRefusesBeforeWritingAnything)
{
    const WorkspaceBackupService service = fastService();
    WorkspaceBundle tooManyTaskTexts = sampleBundle();
    for (int i = 0; i < 21; ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        // Each new recipient is also added as a contact, so the ids refer to entries that exist
        // and the count is what the writer objects to.
        tooManyTaskTexts.library.contacts.append(contact(id, id));
        tooManyTaskTexts.taskRecipientIds.append(id);
    }
    // The sample's own two recipients, c2 and c1, are taken out again: 2 + 21 - 2 leaves 21,
    // exactly one over the limit of 20.
    tooManyTaskTexts.taskRecipientIds.remove(0, 2);

    const struct {
        const char* name;
        WorkspaceBundle bundle;
        std::optional<QString> password;
        QString message;
    } cases[] = {
        {"full without password", sampleBundle(), std::nullopt, "전체 이전용 백업은 암호화해야 합니다."},
        {"11 code points", sampleBundle(), QStringLiteral("한국어비밀번호열한자요"), "백업 암호는 12자 이상이어야 합니다."},
        {"more than 20 task texts", tooManyTaskTexts, kPassword,
         "현재 작업 수신자가 20개를 넘습니다. 전체 백업에는 20개까지만 담을 수 있습니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The exact message is compared, so a case refused for some other reason does not pass.
        EXPECT_EQ(formatErrorOf([&] { encode(service, c.bundle, c.password); }), c.message);
    }

    // Twelve emoji are twelve code points (24 UTF-16 units): long enough, and they open the file again.
    const QString emoji = QString::fromUtf8("😀😁😂🤣😃😄😅😆😉😊😋😎");
    // Together with the 11-character case above, this pins the limit from both sides: 11 code
    // points are refused and 12 are accepted.
    const QByteArray file = encode(service, sampleBundle(), emoji);
    EXPECT_EQ(open(file, emoji).bundle.library.contacts.size(), 3);
}

} // namespace
} // namespace dorvalink::backup::test
