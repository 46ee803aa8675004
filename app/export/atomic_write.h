#pragma once

#include "export/free_space_check.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace dorvalink::exporting {

// The temporary sibling an output is written to before it is published under its final name.
struct TemporaryOutputFile {
    QString path;
    int fd = -1; // open for writing; owned by the atomic write
};

// Writes the bytes into the temporary file; fails with a FileSystemError (errno) when it cannot.
using AtomicWriter = std::function<QCoro::Task<void>(const TemporaryOutputFile& file, const QByteArray& bytes)>;

struct AtomicWriteOptions {
    // None: the bytes are written on a worker thread and flushed to the disk (fsync).
    AtomicWriter writer;
    // None: the free space of the target's volume is asked of the system.
    FreeBytesProbe freeBytes;
};

// The temporary sibling of `target`: its name + ".dorvalink-part-" + `uuid`. When that would pass the
// 255-byte name limit, the name part is shortened (at a character boundary) so that every name the export
// accepts can be written.
QString temporarySiblingPath(const QString& target, const QString& uuid);

// Publishes `bytes` at `target` without ever replacing a file there and without a half-written file ever
// appearing under the final name: exclusive create of a temporary sibling, write, flush to disk, then a
// no-replace rename. Fails with FileSystemError "Output already exists" when the target is taken, and with
// DiskFullException when the volume has no room (before or during the write). The temporary file is
// removed on every outcome.
QCoro::Task<void> writeFileAtomically(AtomicWriteOptions options, QByteArray bytes, QString target);

} // namespace dorvalink::exporting
