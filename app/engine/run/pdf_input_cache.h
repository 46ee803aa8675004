#pragma once

// Keeps small source PDFs in memory for one export run (or one page-viewer request): an export stamps each
// source once per watermark text, so the same file is read many times in a row. Larger sources are
// streamed from disk each time. A file that changed on disk (size or modification time) is read again; a
// file that changes while it is read is refused.

#include "engine/engine_data.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace dorvalink::engine {

// What one `stat` of a source says: whether it is a regular file, its size and its modification time.
struct PdfFileStatus {
    bool regular = false;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const PdfFileStatus&) const = default;
};

// Fails with FileSystemError "Cannot read PDF input" when the file cannot be queried.
PdfFileStatus pdfFileStatusOf(const QString& path);

class PdfInputCache {
public:
    static constexpr std::int64_t kMaxTotalBytes = 67'108'864; // 64 MiB for all sources together
    static constexpr std::int64_t kMaxFileBytes = 16'777'216;  // the largest source held

    // Reads up to `size` bytes of the file (on a worker thread); throws FileSystemError.
    using FileReader = std::function<QByteArray(const QString& path, std::int64_t size)>;

    // `reader` stands in for the file read in tests; none reads the file.
    explicit PdfInputCache(FileReader reader = {});

    std::int64_t totalBytes() const { return m_totalBytes; }
    bool holds(const QString& path) const { return m_entries.contains(path); }

private:
    struct Entry {
        std::shared_ptr<BytesDataSource> source;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
    };

    friend QCoro::Task<std::shared_ptr<DataSource>> readThroughInputCache(PdfInputCache& cache, QString path);
    friend void clearInputCache(PdfInputCache& cache);

    FileReader m_reader;
    QHash<QString, Entry> m_entries;
    std::int64_t m_totalBytes = 0;
};

// A data source over the file at `path`: the held bytes when they are still current, else read now and
// held when they fit, else streamed from disk. Fails with FileSystemError "PDF input is not a file" and
// "PDF input changed while being read", or the read's own error.
QCoro::Task<std::shared_ptr<DataSource>> readThroughInputCache(PdfInputCache& cache, QString path);

// Drops every held source.
void clearInputCache(PdfInputCache& cache);

} // namespace dorvalink::engine
