#pragma once

// Content hashes of the font buffers the stamp renderer saw last. The preview hands over the same shared
// buffers run after run (the font bytes cache), so a large font is hashed once instead of per preview.
// Holding a buffer keeps its address from being reused, and a shared QByteArray cannot change without
// detaching, so the address and size identify the content. Lives on the UI thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace dorvalink::engine {

class FontContentHashMemo {
public:
    static constexpr qsizetype kMaxEntries = 8;

    // fontContentHash of the bytes; new buffers are hashed on a worker.
    QCoro::Task<QString> hashOf(std::optional<QByteArray> bytes);
    qsizetype size() const { return m_entries.size(); }

private:
    QList<std::pair<QByteArray, QString>> m_entries;
};

} // namespace dorvalink::engine
