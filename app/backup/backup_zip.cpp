/*
 * Reads and writes the backup's ZIP in memory through libzip. Reading accepts exactly two entries,
 * checks names, file types and declared sizes of both, and only then inflates them, so nothing is
 * decompressed from an archive that fails those checks. Writing adds the manifest and the
 * workspace to a growing buffer, closes the archive to produce the bytes and reads them back.
 * Unique pointers release the libzip handles when an exception leaves midway; they let go wherever
 * libzip itself takes ownership.
 */
#include "backup/backup_zip.h"

#include "common/errors.h"

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <array>
#include <limits>
#include <memory>

namespace dorvalink::backup {

namespace {

constexpr zip_uint32_t kRegularFileMode = S_IFREG | 0644;
constexpr zip_uint32_t kDosDirectoryAttribute = 0x10;

// Discards instead of closing, so an archive abandoned by an exception is dropped without being
// written.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;
using SourcePtr = std::unique_ptr<zip_source_t, SourceFreer>;
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

[[noreturn]] void throwDamaged() { throw FormatError(QStringLiteral("ZIP 백업 파일이 손상되었습니다.")); }
[[noreturn]] void throwNotAllowed() { throw FormatError(QStringLiteral("백업 ZIP에 허용되지 않은 항목이 있습니다.")); }

// ---- reading

ArchivePtr openArchive(QByteArrayView zip)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the memory with the caller: libzip reads from `zip` directly, so it must
    // outlive the archive.
    SourcePtr source(zip_source_buffer_create(zip.data(), zip_uint64_t(zip.size()), 0, &error));
    zip_error_fini(&error);
    if (!source)
        throwDamaged();
    zip_error_init(&error);
    // libzip takes over the source only on success. After a failure `source` still owns it and
    // frees it, which is why the release comes after the check.
    ArchivePtr archive(zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive)
        throwDamaged();
    source.release(); // the archive owns it now
    return archive;
}

// Compares byte for byte, so another letter case or a directory in front of the name does not
// match.
bool isAllowedName(const char* name)
{
    const QByteArrayView stored(name);
    return stored == QByteArrayView(kManifestEntryName) || stored == QByteArrayView(kWorkspaceEntryName);
}

bool isRegularFile(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as not regular, and the entry is refused.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) < 0)
        return false;
    if ((attributes & kDosDirectoryAttribute) != 0)
        return false;
    // Unix writers keep the file mode in the upper 16 bits. A symbolic link stored as octal 120777
    // leaves 120000 under S_IFMT and is refused.
    if (system == ZIP_OPSYS_UNIX) {
        // Some writers store the permissions without the file-type bits; those are plain files too.
        const zip_uint32_t fileType = (attributes >> 16) & S_IFMT;
        return fileType == 0 || fileType == S_IFREG;
    }
    return true;
}

// What the checking pass learned about an entry, kept for the inflating pass. `declaredSize` is
// the archive's own claim until inflateEntry has confirmed it.
struct EntryInfo {
    QByteArray name;
    zip_uint64_t declaredSize = 0;
    std::optional<zip_uint32_t> crc;
};

EntryInfo checkedEntry(zip_t* archive, zip_uint64_t index)
{
    // The raw flag returns the name as stored, without character set conversion, so the comparison
    // sees the archive's real bytes.
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry without a stated size is refused, since the total limit and the buffer both depend
    // on it.
    if (name == nullptr || zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) < 0
        || (stat.valid & ZIP_STAT_SIZE) == 0)
        throwDamaged();
    if (!isAllowedName(name) || !isRegularFile(archive, index))
        throwNotAllowed();
    EntryInfo info{QByteArray(name), stat.size, std::nullopt};
    if ((stat.valid & ZIP_STAT_CRC) != 0)
        info.crc = stat.crc;
    return info;
}

zip_uint64_t saturatingSum(zip_uint64_t a, zip_uint64_t b)
{
    // Tests before adding, because unsigned addition wraps: the maximum plus 2 would come out as 1
    // and slip under the size limit. Here it stays at the maximum.
    return a > std::numeric_limits<zip_uint64_t>::max() - b ? std::numeric_limits<zip_uint64_t>::max() : a + b;
}

// Inflates one entry into a buffer of exactly its declared size; a stream that runs past it, stops short of
// it, or whose CRC differs is refused without growing the buffer.
QByteArray inflateEntry(zip_t* archive, zip_uint64_t index, const EntryInfo& info)
{
    EntryPtr entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        throwDamaged();
    // The size fits because readBackupZip has already held the total of both entries to the
    // content limit.
    QByteArray bytes(qsizetype(info.declaredSize), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const zip_int64_t read = zip_fread(entry.get(), bytes.data() + filled, zip_uint64_t(bytes.size() - filled));
        // 0 means the stream ended before its declared size, a negative value a read error.
        if (read <= 0)
            throwDamaged();
        filled += qsizetype(read);
    }
    // The stream must end exactly here: one more byte means the declared size was too small, and a
    // negative result means an error found at the end.
    std::array<char, 1> beyond{};
    if (zip_fread(entry.get(), beyond.data(), beyond.size()) != 0)
        throwDamaged();
    if (info.crc) {
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.constData()), z_size_t(bytes.size()));
        if (zip_uint32_t(crc) != *info.crc)
            throwDamaged();
    }
    return bytes;
}

// ---- writing

void addEntry(zip_t* archive, const char* name, const QByteArray& bytes, time_t modified)
{
    // The data is not copied. libzip reads it during zip_close, so `bytes` must live until then.
    zip_source_t* data = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (data == nullptr)
        throw StateError(QStringLiteral("Cannot add a ZIP entry: %1").arg(QString::fromUtf8(zip_strerror(archive))));
    const zip_int64_t index = zip_file_add(archive, name, data, ZIP_FL_OVERWRITE);
    // A failed add leaves the source with the caller, while a successful one hands it to the
    // archive; freeing it after success would release it twice.
    if (index < 0) {
        zip_source_free(data);
        throw StateError(QStringLiteral("Cannot add a ZIP entry: %1").arg(QString::fromUtf8(zip_strerror(archive))));
    }
    const auto entry = zip_uint64_t(index);
    // The mode is shifted into the upper 16 bits, where isRegularFile looks for it when the backup
    // is read.
    if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 0) < 0
        || zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) < 0
        || zip_file_set_mtime(archive, entry, modified, 0) < 0)
        throw StateError(QStringLiteral("Cannot set up a ZIP entry: %1").arg(QString::fromUtf8(zip_strerror(archive))));
}

// Works only after the archive has been closed, as the source holds the finished bytes from then
// on. A short read is an error, so no uninitialised tail is returned.
QByteArray readWholeSource(zip_source_t* source)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) < 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(source) < 0)
        throw StateError(QStringLiteral("Cannot read the written ZIP archive"));
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    if (read != zip_int64_t(stat.size))
        throw StateError(QStringLiteral("Cannot read the written ZIP archive"));
    return bytes;
}

} // namespace

BackupArchive readBackupZip(QByteArrayView zip)
{
    const ArchivePtr archive = openArchive(zip);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count != 2)
        throwNotAllowed();

    QList<EntryInfo> infos;
    zip_uint64_t declaredTotal = 0;
    // Both entries are checked and their sizes summed before the second loop inflates anything.
    for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
        infos.append(checkedEntry(archive.get(), index));
        declaredTotal = saturatingSum(declaredTotal, infos.last().declaredSize);
    }
    if (declaredTotal > zip_uint64_t(kMaxBackupContentBytes))
        throw FormatError(QStringLiteral("압축을 푼 백업 크기가 허용 범위를 넘습니다."));

    BackupArchive result;
    for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index)
        result.entries.append({infos[qsizetype(index)].name, inflateEntry(archive.get(), index, infos[qsizetype(index)])});
    return result;
}

// readBackupZip checks the count and the names but not that the two names differ. With one name
// stored twice, the first entry is returned for it and the other name is refused here.
QByteArray readRequiredEntry(const BackupArchive& archive, const char* name)
{
    for (const BackupArchiveEntry& entry : archive.entries) {
        if (entry.name == QByteArrayView(name))
            return entry.bytes;
    }
    throw FormatError(QLatin1String(name) + QStringLiteral(" 항목이 없습니다."));
}

QByteArray writeBackupZip(const QByteArray& manifest, const QByteArray& workspace, const QDateTime& modified)
{
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!buffer)
        throw StateError(QStringLiteral("Cannot create a ZIP buffer"));
    zip_error_init(&error);
    // ZIP_TRUNCATE starts an empty archive, as the new buffer holds no ZIP to open.
    ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!archive)
        throw StateError(QStringLiteral("Cannot create a ZIP archive"));
    zip_source_keep(buffer.get()); // the archive owns one reference; ours outlives its closing
    const time_t modifiedTime = time_t(modified.toSecsSinceEpoch());
    addEntry(archive.get(), kManifestEntryName, manifest, modifiedTime);
    addEntry(archive.get(), kWorkspaceEntryName, workspace, modifiedTime);
    // Compression and writing happen here. On failure the archive still exists and its pointer
    // discards it; on success libzip has freed it, so the pointer must let go or it would be freed
    // twice.
    if (zip_close(archive.get()) < 0)
        throw StateError(QStringLiteral("Cannot write the ZIP archive: %1").arg(QString::fromUtf8(zip_strerror(archive.get()))));
    archive.release(); // closed
    return readWholeSource(buffer.get());
}

} // namespace dorvalink::backup
