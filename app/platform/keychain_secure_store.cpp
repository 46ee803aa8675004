/*
 * Runs each keyring operation as one qtkeychain job and turns its outcome into a value or a
 * SecureStoreError. The three methods set up a job and hand it to a common coroutine, which races
 * the job's answer against a timer and returns a plain record. Each method then judges that record
 * itself, because a missing entry is acceptable to a read or a removal but not to a write.
 */
#include "platform/keychain_secure_store.h"

#include "common/async.h"

#include <QTimer>
#include <qt6keychain/keychain.h>

namespace dorvalink::platform {

namespace {

// After a time-out, error still says NoError, so timedOut has to be tested as well.
struct JobOutcome {
    bool timedOut = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Starts the job and waits for its answer or the time-out, whichever comes first. The job deletes itself
// once it has answered; an answer after the time-out reaches nobody.
QCoro::Task<JobOutcome> runJob(QKeychain::Job* job, std::chrono::milliseconds timeout)
{
    SharedPromise<JobOutcome> outcome;
    QObject listener; // disconnects both callbacks when this frame ends
    // Connected before the job starts, so that its answer cannot be missed. The result is copied
    // out here because the job deletes itself afterwards.
    QObject::connect(job, &QKeychain::Job::finished, &listener, [outcome](QKeychain::Job* done) mutable {
        JobOutcome result;
        result.error = done->error();
        result.errorText = done->errorString();
        // A read job is the one kind that brings text; for a write or a removal it stays empty.
        if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            result.text = reading->textData();
        outcome.resolve(std::move(result));
    });
    QTimer::singleShot(timeout, &listener, [outcome]() mutable {
        JobOutcome result;
        result.timedOut = true;
        outcome.resolve(std::move(result));
    });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    co_return co_await outcome;
}

[[noreturn]] void fail(const char* operation, const JobOutcome& outcome)
{
    const QString reason = outcome.timedOut ? QStringLiteral("no answer in time") : outcome.errorText;
    throw SecureStoreError(QStringLiteral("secure store %1 failed: %2").arg(QLatin1String(operation), reason));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const JobOutcome outcome = co_await runJob(job, m_timeout);
    // No entry is an ordinary answer, given as none so that callers can tell it from a stored
    // empty text.
    if (!outcome.timedOut && outcome.error == QKeychain::EntryNotFound)
        co_return std::optional<QString>();
    if (outcome.timedOut || outcome.error != QKeychain::NoError)
        fail("read", outcome);
    co_return std::optional<QString>(outcome.text);
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    const JobOutcome outcome = co_await runJob(job, m_timeout);
    if (outcome.timedOut || outcome.error != QKeychain::NoError)
        fail("write", outcome);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const JobOutcome outcome = co_await runJob(job, m_timeout);
    // The entry is already gone, so removing a key twice succeeds both times.
    if (!outcome.timedOut && outcome.error == QKeychain::EntryNotFound)
        co_return;
    if (outcome.timedOut || outcome.error != QKeychain::NoError)
        fail("delete", outcome);
}

} // namespace dorvalink::platform
