/*
 * Determines the size of a picked file and reads its content in chunks, stopping one byte past the
 * size limit.
 */
#include "backup/picked_backup_file.h"

#include "backup/backup_container.h"
#include "common/errors.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace dorvalink::backup {

std::int64_t pickedFileSize(const QString& path, std::int64_t chooserSize)
{
    if (chooserSize >= 1)
        return chooserSize;
    const QFileInfo info(path);
    return info.exists() ? std::int64_t(info.size()) : 0;
}

QByteArray readPickedFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, file.errorString()));
    const qsizetype cap = kMaxBackupFileBytes + 1;
    QByteArray bytes;
    // The reported length only guides the reservation; the loop below decides how much is really
    // read.
    bytes.reserve(qsizetype(std::min<qint64>(file.size() + 1, cap)));
    constexpr qsizetype kChunk = 256 * 1024;
    while (bytes.size() < cap) {
        const qsizetype offset = bytes.size();
        // Grows the buffer by one chunk, then trims it to what arrived. With full reads, a 300 KiB
        // file grows it to 256 KiB, then to 512 KiB trimmed to 300 KiB, and a read of 0 ends the
        // loop.
        bytes.resize(std::min(offset + kChunk, cap));
        const qint64 read = file.read(bytes.data() + offset, bytes.size() - offset);
        if (read < 0)
            throw FileSystemError(QStringLiteral("Cannot read file, path = '%1' (%2)").arg(path, file.errorString()));
        bytes.resize(offset + qsizetype(read));
        if (read == 0)
            break;
    }
    return bytes;
}

} // namespace dorvalink::backup
