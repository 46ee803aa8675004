#include "engine/engine_data.h"

#include "common/errors.h"
#include "common/worker.h"
#include "engine/pdf_errors.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvalink::engine {
namespace {

FileSystemError fileError(const QString& what, const QString& path, int code)
{
    return FileSystemError(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(strerror(code))), code);
}

// Threads for source reads only, so that they never wait behind page compression on the shared pool.
QThreadPool& sourceReadThreads()
{
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool();
        threads->setMaxThreadCount(2);
        return threads;
    }();
    return *pool;
}

} // namespace

// The source's descriptor, closed when the source and every read in flight have let go of it.
class FileDataSource::OpenFile {
public:
    explicit OpenFile(int descriptor) : m_descriptor(descriptor) {}
    ~OpenFile() { ::close(m_descriptor); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Up to `count` bytes from `offset`, fewer only at the end of the file.
    QByteArray readAt(const QString& path, std::int64_t offset, std::int64_t count) const
    {
        QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got = ::pread(m_descriptor, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled),
                                        static_cast<off_t>(offset + filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw fileError(QStringLiteral("Cannot read"), path, errno);
            if (got == 0)
                break;
            filled += got;
        }
        bytes.truncate(filled);
        return bytes;
    }

private:
    int m_descriptor;
};

FileDataSource::FileDataSource(QString path) : m_path(std::move(path))
{
    // Opened without waiting, so that a FIFO (which has no length anyway) cannot hold up the open.
    const int descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        throw fileError(QStringLiteral("Cannot read"), m_path, errno);
    auto file = std::make_shared<const OpenFile>(descriptor);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        throw fileError(QStringLiteral("Cannot read"), m_path, errno);
    if (!S_ISREG(info.st_mode))
        throw FileSystemError(QStringLiteral("Not a file: %1").arg(m_path));
    m_length = info.st_size;
    m_file = std::move(file);
}

QCoro::Task<QByteArray> FileDataSource::readAt(std::int64_t offset, std::int64_t count)
{
    if (offset < 0 || count < 0)
        throw ArgumentError(QStringLiteral("Invalid read range"));
    QCoro::Task<QByteArray> reading = onWorker(&sourceReadThreads(), [file = m_file, path = m_path, offset, count] {
        return file->readAt(path, offset, count);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QByteArray> BytesDataSource::readAt(std::int64_t offset, std::int64_t count)
{
    const std::int64_t size = m_bytes.size();
    const std::int64_t start = std::clamp<std::int64_t>(offset, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(offset + std::max<std::int64_t>(count, 0), start, size);
    co_return QByteArray::fromRawData(m_bytes.constData() + start, static_cast<qsizetype>(end - start));
}

QCoro::Task<void> BoundedBytesSink::write(QByteArray chunk)
{
    if (m_overflowed)
        co_return;
    if (m_total + chunk.size() > m_limit) {
        m_overflowed = true;
        m_chunks.clear();
        co_return;
    }
    m_total += chunk.size();
    m_chunks.append(std::move(chunk));
}

QByteArray BoundedBytesSink::takeSinkBytes(qsizetype growth)
{
    if (m_overflowed)
        throw PdfLimitException(PdfLimitReason::unknown);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(m_total) + std::max<qsizetype>(growth, 0));
    // Each chunk is dropped as soon as it is copied, so the peak stays near one copy of the output.
    for (auto& chunk : m_chunks) {
        bytes.append(chunk);
        chunk = QByteArray();
    }
    m_chunks.clear();
    m_total = 0;
    return bytes;
}

} // namespace dorvalink::engine
