#pragma once

// The rendered stamp images of recent keys, pending or finished, oldest inserted out first. A failed
// render stays under its key, so asking again fails the same way until the key is evicted.

#include "common/async.h"
#include "engine/stamp/stamp_image.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace dorvalink::engine {

class StampImageCache {
public:
    static constexpr qsizetype kCapacity = 20;

    std::optional<SharedPromise<StampImage>> find(const QString& key) const;
    // Makes room by dropping the oldest inserted entries, then stores the result under the key.
    void insert(const QString& key, SharedPromise<StampImage> result);

    qsizetype size() const { return m_entries.size(); }
    bool contains(const QString& key) const { return find(key).has_value(); }

private:
    QList<std::pair<QString, SharedPromise<StampImage>>> m_entries;
};

} // namespace dorvalink::engine
