#pragma once

// The page counts the page viewer has learnt, per version of a source: its path, size, modification time
// and open password. A reload after a recipe change asks again and is answered from here; a file saved
// anew or another password counts again. A count in progress is shared by everyone who asks meanwhile.

#include "common/async.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::workspace {

class PageCountMemo {
public:
    // The page count of the source as it is now: remembered, or learnt through `count` (a failure is not
    // remembered). A source that cannot be stat'ed is counted every time, so its failure shows.
    QCoro::Task<int> pageCount(QString path, std::optional<QString> password, std::function<QCoro::Task<int>()> count);

private:
    static std::optional<QString> identityOf(const QString& path, const std::optional<QString>& password);

    // Shared with the counts in progress, which may end after the memo is gone.
    std::shared_ptr<QHash<QString, SharedPromise<int>>> m_counts = std::make_shared<QHash<QString, SharedPromise<int>>>();
};

} // namespace dorvalink::workspace
