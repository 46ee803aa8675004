#pragma once

// The page-rendering component's reads of its document: how many blocks PDFium asked for and how they
// ended. The counts are reported, as a map with the keys "requested", "completed", "failed" and
// "pending", to whatever the process-wide hook points at (a stage recorder while pages are rasterised).

#include "common/json.h"

#include <QBuffer>

#include <atomic>
#include <functional>
#include <memory>

namespace dorvalink::engine {

struct RenderReadCounters {
    std::atomic<qint64> requested = 0;
    std::atomic<qint64> completed = 0;
    std::atomic<qint64> failed = 0;
};

Json readStatsJson(const RenderReadCounters& counters);

// The document's bytes as PDFium reads them, counting each read: a read that delivers every byte asked
// for completes, any other fails. Reads are synchronous, so none is ever pending.
class CountingReadBuffer : public QBuffer {
public:
    explicit CountingReadBuffer(std::shared_ptr<RenderReadCounters> counters);

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    std::shared_ptr<RenderReadCounters> m_counters;
};

using ReadStatsHook = std::function<void(const Json&)>;

// Sends the counters to the process-wide hook (UI thread only), if one is set; its errors are swallowed.
void reportReadStats(const RenderReadCounters& counters);

// Points the hook at `hook` for the guard's lifetime and puts the previous value back on every path.
class ScopedReadStatsHook {
public:
    explicit ScopedReadStatsHook(ReadStatsHook hook);
    ~ScopedReadStatsHook();
    ScopedReadStatsHook(const ScopedReadStatsHook&) = delete;
    ScopedReadStatsHook& operator=(const ScopedReadStatsHook&) = delete;

private:
    ReadStatsHook m_previous;
};

} // namespace dorvalink::engine
