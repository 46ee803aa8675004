#include "engine/stamp/font_content_hash_memo.h"

#include "engine/fonts/font_content_hash.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace dorvalink::engine {

QCoro::Task<QString> FontContentHashMemo::hashOf(std::optional<QByteArray> bytes)
{
    if (!bytes)
        co_return fontContentHash(std::nullopt);
    for (const auto& [held, hash] : m_entries) {
        if (held.constData() == bytes->constData() && held.size() == bytes->size())
            co_return hash;
    }
    QFuture<QString> hashing = QtConcurrent::run([bytes] { return fontContentHash(bytes); });
    const QString hash = co_await hashing;
    // A raw-data view is not owned: its buffer may change behind it, so it is never remembered.
    if (bytes->data_ptr().isMutable()) {
        m_entries.prepend({*bytes, hash});
        if (m_entries.size() > kMaxEntries)
            m_entries.removeLast();
    }
    co_return hash;
}

} // namespace dorvalink::engine
