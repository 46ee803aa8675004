/*
 * Serves a source PDF from memory when its size and modification time still match, and otherwise
 * reads it on a worker thread or hands out a source that streams from disk. The file's status is
 * taken before and after the read, and only bytes that agree with both are kept. The entries and
 * their byte total change together, here and when the cache is cleared.
 */
#include "engine/run/pdf_input_cache.h"

#include "common/errors.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvalink::engine {
namespace {

FileSystemError fileError(const QString& what, const QString& path, std::optional<int> code = std::nullopt)
{
    return FileSystemError(QStringLiteral("%1, path = '%2'").arg(what, path), code);
}

} // namespace

PdfFileStatus pdfFileStatusOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw fileError(QStringLiteral("Cannot read PDF input"), path, errno);
    return PdfFileStatus{S_ISREG(info.st_mode), std::int64_t(info.st_size),
                         std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

namespace {

// Reads at most `size` bytes; the file is closed on every path.
QByteArray readFilePrefix(const QString& path, std::int64_t size)
{
    // O_CLOEXEC keeps the descriptor from leaking into a child process started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(QStringLiteral("Cannot open PDF input"), path, errno);
    // The buffer starts uninitialized; truncating it to the bytes read keeps the unread tail from
    // ever being seen.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(size - done));
        // A signal interrupted the read before any byte arrived, so the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, because close may overwrite errno.
            const int code = errno;
            ::close(fd);
            throw fileError(QStringLiteral("Cannot read PDF input"), path, code);
        }
        // The file ended early; the short result makes the caller's size check fail.
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    bytes.truncate(qsizetype(done));
    return bytes;
}

} // namespace

PdfInputCache::PdfInputCache(FileReader reader) : m_reader(reader ? std::move(reader) : FileReader(&readFilePrefix)) {}

// The cache is held by reference across the read, so it must outlive the task.
QCoro::Task<std::shared_ptr<DataSource>> readThroughInputCache(PdfInputCache& cache, QString path)
{
    const PdfFileStatus before = pdfFileStatusOf(path);
    if (!before.regular)
        throw fileError(QStringLiteral("PDF input is not a file"), path);

    if (auto found = cache.m_entries.find(path); found != cache.m_entries.end()) {
        // A fresh pointer: QCoro moves from an lvalue of another type handed to co_return.
        if (found->size == before.size && found->modifiedNs == before.modifiedNs)
            co_return std::shared_ptr<DataSource>(found->source);
        // Uses the size recorded at insertion, not the file's new one, so the total stays equal to
        // the sum of the entries.
        cache.m_totalBytes -= found->size;
        cache.m_entries.erase(found);
    }

    // Nothing is evicted to make room: with 60 MiB held, a 5 MiB file is streamed. Comparing with
    // the remaining room avoids adding two sizes.
    if (before.size > PdfInputCache::kMaxFileBytes || before.size > PdfInputCache::kMaxTotalBytes - cache.m_totalBytes)
        co_return std::make_shared<FileDataSource>(path);

    // The future is a named local: g++ 12 destroys a closure temporary inside a co_await expression twice.
    QFuture<QByteArray> reading =
        QtConcurrent::run([reader = cache.m_reader, path, size = before.size] { return reader(path, size); });
    const QByteArray bytes = co_await reading;

    const PdfFileStatus after = pdfFileStatusOf(path);
    if (bytes.size() != before.size || after.size != before.size || after.modifiedNs != before.modifiedNs)
        throw fileError(QStringLiteral("PDF input changed while being read"), path);

    auto source = std::make_shared<BytesDataSource>(bytes);
    cache.m_entries.insert(path, PdfInputCache::Entry{source, before.size, before.modifiedNs});
    cache.m_totalBytes += before.size;
    co_return std::shared_ptr<DataSource>(std::move(source));
}

void clearInputCache(PdfInputCache& cache)
{
    cache.m_entries.clear();
    cache.m_totalBytes = 0;
}

} // namespace dorvalink::engine
