#pragma once

#include <QByteArray>
#include <QRgb>

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>

namespace dorvalink::engine {

// What a stamp's colour plane depends on: it is the ink alone, the same in every pixel.
struct InkPlaneKey {
    int pixelWidth = 0;
    int pixelHeight = 0;
    QRgb ink = 0; // the colour only; alpha is ignored

    bool operator==(const InkPlaneKey&) const = default;
};

// The compressed colour planes of the latest stamp sizes, so that a run whose outputs share a stamp size
// deflates its plane once. The least recently used plane goes first; thread-safe (stamps are encoded on
// worker threads). A plane is made outside the lock, so two workers that miss at once may both make it.
class InkPlaneCache {
public:
    explicit InkPlaneCache(std::size_t capacity);

    // The bytes kept for `key`, or those `make` returns (kept unless empty, which means a failure).
    QByteArray bytesFor(const InkPlaneKey& key, const std::function<QByteArray()>& make);

private:
    struct Entry {
        InkPlaneKey key;
        QByteArray bytes;
    };
    std::size_t m_capacity;
    std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
};

// The process-wide cache the stamp encoder uses (8 planes).
InkPlaneCache& sharedInkPlaneCache();

} // namespace dorvalink::engine
