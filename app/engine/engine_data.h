#pragma once

// What carries documents to and from the engine: a data source the engine reads in pieces, and a sink its
// output arrives in.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace dorvalink::engine {

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual std::int64_t length() const = 0;
    // The bytes from `offset`, at most `count` of them and fewer only at the source's end.
    virtual QCoro::Task<QByteArray> readAt(std::int64_t offset, std::int64_t count) = 0;
};

class DataSink {
public:
    virtual ~DataSink() = default;
    virtual QCoro::Task<void> write(QByteArray chunk) = 0;
};

// A file on disk, opened once and kept open for all its reads, so that every read sees the file that was
// opened (a file replaced meanwhile does not mix in). Reads run on a worker of their own: a read that
// blocks (a slow or network disk) never holds up the UI thread.
class FileDataSource : public DataSource {
public:
    // Opens the file and takes its length now; a file that cannot be read, or is no regular file, fails
    // here with a FileSystemError.
    explicit FileDataSource(QString path);
    const QString& path() const { return m_path; }
    std::int64_t length() const override { return m_length; }
    QCoro::Task<QByteArray> readAt(std::int64_t offset, std::int64_t count) override;

private:
    class OpenFile;
    QString m_path;
    std::int64_t m_length = 0;
    // Shared with a read in flight, so the file stays open until that read is done.
    std::shared_ptr<const OpenFile> m_file;
};

// Bytes in memory; reads answer views into them without copying.
class BytesDataSource : public DataSource {
public:
    explicit BytesDataSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    std::int64_t length() const override { return m_bytes.size(); }
    QCoro::Task<QByteArray> readAt(std::int64_t offset, std::int64_t count) override;

private:
    QByteArray m_bytes;
};

// Collects one save's output up to the PDF-bytes limit. Writing never fails, so the engine's save runs to
// its end; an overflow surfaces when the bytes are taken.
class BoundedBytesSink : public DataSink {
public:
    explicit BoundedBytesSink(std::int64_t limit = kDefaultLimit) : m_limit(limit) {}
    static constexpr std::int64_t kDefaultLimit = 134'217'728;

    QCoro::Task<void> write(QByteArray chunk) override;
    std::int64_t total() const { return m_total; }
    bool overflowed() const { return m_overflowed; }
    // The collected bytes, leaving the sink empty; PdfLimitException (unknown) after an overflow. Room for
    // `growth` more bytes is reserved behind them, so that appending as much later needs no copy.
    QByteArray takeSinkBytes(qsizetype growth = 0);

private:
    std::int64_t m_limit;
    QList<QByteArray> m_chunks;
    std::int64_t m_total = 0;
    bool m_overflowed = false;
};

} // namespace dorvalink::engine
