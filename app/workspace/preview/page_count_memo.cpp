/*
 * Answers page counts from a table of shared promises keyed by source version. The promise goes
 * into the table before the count starts, so later callers with the same key wait for it instead
 * of counting again.
 */
#include "workspace/preview/page_count_memo.h"

#include "workspace/preview/preview_cache_key.h"

#include <QCryptographicHash>
#include <QStringList>

namespace dorvalink::workspace {

std::optional<QString> PageCountMemo::identityOf(const QString& path, const std::optional<QString>& password)
{
    const std::optional<SourceFileStamp> stamp = sourceFileStampOf(path);
    if (!stamp)
        return std::nullopt;
    // The password takes part only as a digest, so the table holds no password.
    const QByteArray passwordDigest =
        password ? QCryptographicHash::hash(password->toUtf8(), QCryptographicHash::Sha256).toHex() : QByteArray("-");
    // A null character cannot occur in a path, so the joined parts cannot run into each other.
    return QStringList{path, QString::number(stamp->size), QString::number(stamp->modifiedMicros),
                       QString::fromLatin1(passwordDigest)}
        .join(QChar(0));
}

QCoro::Task<int> PageCountMemo::pageCount(QString path, std::optional<QString> password,
                                          std::function<QCoro::Task<int>()> count)
{
    const std::optional<QString> identity = identityOf(path, password);
    if (!identity) {
        QCoro::Task<int> counting = count();
        co_return co_await std::move(counting);
    }
    // This copy keeps the table alive across the awaits below, even if the memo is destroyed
    // meanwhile.
    const std::shared_ptr<QHash<QString, SharedPromise<int>>> counts = m_counts;
    if (const auto known = counts->constFind(*identity); known != counts->constEnd()) {
        // Copied out of the table, since the iterator may be invalid after the wait.
        const SharedPromise<int> answer = *known;
        co_return co_await answer;
    }
    SharedPromise<int> answer;
    counts->insert(*identity, answer);
    try {
        QCoro::Task<int> counting = count();
        const int pages = co_await std::move(counting);
        answer.resolve(pages);
        co_return pages;
    } catch (...) {
        // The entry goes before the waiters hear of the failure, so one that asks again starts a
        // new count.
        counts->remove(*identity);
        answer.reject(std::current_exception());
        throw;
    }
}

} // namespace dorvalink::workspace
