/*
 * Builds the inputs of the backup tests from the inside out: a bundle becomes workspace JSON, a
 * manifest is made for those bytes, the two are packed into a ZIP, and the ZIP may be sealed into
 * an encrypted container. The steps are separate functions, so a test can damage one stage and
 * still have the later ones done consistently. The digest is taken from the finished workspace
 * bytes, and the header bytes must be final before sealing, so that order has to be kept. Going
 * the other way, an opening helper runs the app's reader and turns its outcome into a text to
 * compare.
 */
#include "backup_fixtures.h"

#include "backup/backup_container.h"
#include "backup/backup_crypto.h"
#include "backup/backup_manifest.h"
#include "backup/workspace_backup_file.h"
#include "backup/workspace_bundle_json.h"
#include "backup/workspace_bundles.h"
#include "data/contact_library_json.h"
#include "support/run_task.h"

#include <QtEndian>

#include <zlib.h>

#include <memory>

namespace dorvalink::data {

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of WorkspaceBundle.
void PrintTo(const WorkspaceBundle& bundle, std::ostream* out)
{
    Json json = Json::object();
    json["kind"] = bundle.kind == WorkspaceBackupKind::full ? "full" : "share";
    json["library"] = contactLibraryToJson(bundle.library);
    json["presets"] = Json::array();
    for (const WatermarkPreset& preset : bundle.presets)
        json["presets"].push_back(watermarkPresetToJson(preset));
    json["task"] = Json::array();
    for (const QString& id : bundle.taskRecipientIds)
        json["task"].push_back(jsonString(id));
    json["lastSettings"] = bundle.lastSettings ? watermarkSettingsToJson(*bundle.lastSettings) : Json();
    *out << json.dump();
}

} // namespace dorvalink::data

namespace dorvalink::backup::test {

using data::ContactGroup;
using data::ContactLibrary;
using data::WatermarkContact;
using data::WatermarkPreset;
using data::WorkspaceBundle;

UuidGenerator countingIds()
{
    // The lambda is copied along with the generator, and the shared counter makes the copies go on
    // counting together instead of repeating an id.
    auto next = std::make_shared<int>(0);
    return [next] { return QStringLiteral("id-%1").arg(++*next); };
}

RandomBytesSource countingRandomBytes()
{
    // The counter runs on from one draw to the next: 16 bytes give 0 to 15, a following 24 give 16
    // to 39. Past 255 it wraps to 0.
    auto next = std::make_shared<unsigned char>(0);
    return [next](qsizetype count) {
        QByteArray bytes(count, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char((*next)++);
        return bytes;
    };
}

WorkspaceBackupService fastService() { return WorkspaceBackupService(kFastKdf, countingIds(), countingRandomBytes()); }

WatermarkContact contact(const QString& id, const QString& name, const QString& email)
{
    return WatermarkContact{id, name, name, name, email, true, true};
}

WatermarkPreset preset(const QString& id, const QString& name, double fontSize)
{
    data::WatermarkSettings settings = data::defaultWatermarkSettings();
    settings.fontSize = fontSize;
    return WatermarkPreset{id, name, settings};
}

WorkspaceBundle sampleBundle()
{
    WorkspaceBundle bundle;
    bundle.kind = data::WorkspaceBackupKind::full;
    // Group members (c3, c2) and the task (c2, c1) are in another order than the contacts, so code
    // that re-sorts them becomes visible.
    bundle.library = ContactLibrary({contact("c1", "김민수", "kim@example.com"), contact("c2", "Lee"),
                                     contact("c3", "田中")},
                                    {ContactGroup("g-team", "팀", true, {"c1"}, {"g-design"}),
                                     ContactGroup("g-design", "Design", false, {"c3", "c2"})});
    WatermarkPreset withFont = preset("p1", "Draft", 32);
    withFont.settings.fontFamily = QStringLiteral("Noto Sans CJK KR");
    withFont.settings.fontPath = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    bundle.presets = {withFont, preset("p2", "Final")};
    bundle.taskRecipientIds = {"c2", "c1"};
    data::WatermarkSettings last = data::defaultWatermarkSettings();
    last.opacity = 0.5;
    last.fontPath = QStringLiteral("/tmp/some.ttf");
    bundle.lastSettings = last;
    return bundle;
}

// Both parameters are taken by value because the coroutine can outlive the caller's arguments; a
// reference could dangle after the first suspension.
QCoro::Task<QString> openingErrorTask(QByteArray file, std::optional<QString> password)
{
    QString message = QStringLiteral("<no error>");
    auto opening = openWorkspaceBackup(std::move(file), std::move(password));
    try {
        const OpenedBackup opened = co_await std::move(opening);
    } catch (const FormatError& error) {
        message = error.message();
    } catch (const std::exception& error) {
        // The angle brackets keep an unexpected exception from matching a user message that a test
        // expects.
        message = QStringLiteral("<%1>").arg(QString::fromUtf8(error.what()));
    }
    co_return message;
}

QString openingError(const QByteArray& file, const std::optional<QString>& password)
{
    return dorvalink::test::runTask(openingErrorTask(file, password));
}

// ---- ZIP

QByteArray rawDeflate(const QByteArray& bytes)
{
    z_stream stream{};
    // Negative window bits give a raw deflate stream without zlib header or checksum, the form a
    // ZIP entry holds.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is an upper limit for this input, so one deflate call with Z_FINISH completes
    // the stream; the buffer is cut to the real length afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

namespace {

quint32 crcOf(const QByteArray& bytes)
{
    return quint32(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

void put16(QByteArray& out, quint32 value)
{
    char bytes[2];
    qToLittleEndian<quint16>(quint16(value), bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray buildZip(const QList<ZipFixtureEntry>& entries)
{
    QByteArray zip;
    QByteArray directory;
    for (const ZipFixtureEntry& entry : entries) {
        const QByteArray data = entry.storedData.value_or(entry.deflate ? rawDeflate(entry.content) : entry.content);
        const quint32 method = entry.deflate ? 8 : 0;
        // CRC and size describe the uncompressed content unless overridden, and go unchanged into
        // both records, so a false value is false in both places.
        const quint32 crc = entry.declaredCrc.value_or(crcOf(entry.content));
        const quint32 size = entry.declaredSize.value_or(quint32(entry.content.size()));
        // Taken before the local header is written: 0 for the first entry; after a 13-byte name
        // and 200 data bytes the second starts at 30 + 13 + 200 = 243.
        const auto offset = quint32(zip.size());
        constexpr quint32 dosTime = 0x6000;
        constexpr quint32 dosDate = 0x5821;

        put32(zip, 0x04034b50);
        put16(zip, 20);
        put16(zip, 0);
        put16(zip, method);
        put16(zip, dosTime);
        put16(zip, dosDate);
        put32(zip, crc);
        put32(zip, quint32(data.size()));
        put32(zip, size);
        put16(zip, quint32(entry.name.size()));
        put16(zip, 0);
        zip.append(entry.name);
        zip.append(data);

        put32(directory, 0x02014b50);
        put16(directory, (3u << 8) | 20u); // made on Unix
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, method);
        put16(directory, dosTime);
        put16(directory, dosDate);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, size);
        put16(directory, quint32(entry.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // The Unix mode fills the upper 16 bits: 0100644 is 0x81A4 and becomes 0x81A40000.
        put32(directory, entry.unixMode << 16);
        put32(directory, offset);
        directory.append(entry.name);
    }
    // Must be read before the directory is appended, or the end record would point behind it.
    const auto directoryOffset = quint32(zip.size());
    zip.append(directory);
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, quint32(entries.size()));
    put16(zip, quint32(entries.size()));
    put32(zip, quint32(directory.size()));
    put32(zip, directoryOffset);
    put16(zip, 0);
    return zip;
}

// ---- archives and containers

QByteArray workspaceJsonOf(const WorkspaceBundle& bundle)
{
    return dumpJsonUtf8(workspaceBundleToJson(normalizeBundleForBackup(bundle)));
}

Json manifestFor(const QByteArray& workspace, const WorkspaceBundle& bundle)
{
    BackupManifestFields fields;
    fields.kind = bundle.kind;
    fields.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 250), Qt::UTC);
    fields.createdByVersion = QStringLiteral("1.0.2+100");
    fields.workspaceSha256 = sha256Hex(workspace);
    return backupManifestToJson(fields, bundle);
}

QByteArray archiveOf(const Json& manifest, const QByteArray& workspace)
{
    return buildZip({{"manifest.json", dumpJsonUtf8(manifest)}, {"workspace.json", workspace}});
}

Json containerHeader(const BackupKdfParams& kdf, const QByteArray& salt, const QByteArray& nonce)
{
    Json header = Json::object();
    header["kdf"] = "argon2id";
    header["memoryKiB"] = kdf.memoryKiB;
    header["iterations"] = kdf.iterations;
    header["parallelism"] = kdf.parallelism;
    header["salt"] = salt.toBase64().toStdString();
    header["cipher"] = "xchacha20-poly1305";
    header["nonce"] = nonce.toBase64().toStdString();
    return header;
}

// Nothing here compares the header with kdf, salt and nonce: for a file that opens, the caller
// passes the same values in both. The parts are 8 magic bytes, 1 version byte, a 4-byte length,
// the header and the sealed archive, so the header starts at byte 13.
QByteArray sealContainer(const QByteArray& zip, const QByteArray& header, const QString& password,
                         const BackupKdfParams& kdf, const QByteArray& salt, const QByteArray& nonce)
{
    const SecretBytes key = deriveBackupKey(SecretBytes::fromUtf8(password), salt, kdf);
    QByteArray file = "WSBACKUP";
    file.append(char(1));
    char length[4];
    qToBigEndian<quint32>(quint32(header.size()), length);
    // The count is explicit because the big-endian length of a short header starts with zero
    // bytes, at which a plain text append would stop.
    file.append(length, 4);
    file.append(header);
    file.append(sealBackupArchive(zip, header, nonce, key));
    return file;
}

} // namespace dorvalink::backup::test
