/*
 * Downloads the pointer and then the manifest it names, and turns answers and failures into an
 * update status. The requests run one after the other, because the second address comes from the
 * first document, and one stopwatch covers both. The exception type carries the meaning up to
 * queryReleaseStatus: ReleaseMetadataException ends as metadataError, anything else as
 * unavailable.
 */
#include "account/release/release_fetch.h"

#include "account/release/release_documents.h"
#include "common/build_settings.h"
#include "platform/bounded_get.h"

#include <QElapsedTimer>
#include <QUrl>

namespace dorvalink::account {

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The time left of the shared budget; a spent budget ends the query.
std::chrono::milliseconds timeLeft(const QElapsedTimer& stopwatch, std::chrono::milliseconds budget)
{
    // With a budget of 10,000 ms and 3,200 ms spent on the pointer, the manifest gets 6,800 ms.
    // Exactly zero left also throws, so no request starts with an empty deadline.
    const std::chrono::milliseconds left = budget - std::chrono::milliseconds(stopwatch.elapsed());
    if (left <= std::chrono::milliseconds::zero())
        throw platform::HttpTransportError(platform::HttpTransportError::Reason::deadline, "release deadline");
    return left;
}

} // namespace

bool isOfficialReleaseUrl(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return false;
    // QUrl gives the host in lower case, so the configured one is lowered too. port() is -1 when
    // the address writes none.
    if (url.host() != QString::fromUtf8(build::kReleaseHost).toLower() || (url.port() != -1 && url.port() != 443))
        return false;
    // QUrl forgets an empty user part ("https://@host/"), so the written authority is looked at as well.
    const QString afterScheme = address.mid(address.indexOf(QLatin1String("//")) + 2);
    const QString writtenAuthority = afterScheme.left(afterScheme.indexOf(QLatin1Char('/')));
    return !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty() && !writtenAuthority.contains(QLatin1Char('@'));
}

QCoro::Task<platform::HttpResponse> fetchReleaseDocument(QString address, std::chrono::milliseconds timeout,
                                                         platform::NetworkAccessFactory makeNetwork)
{
    if (!isOfficialReleaseUrl(address))
        throw ReleaseMetadataException(QStringLiteral("release URL is not official HTTPS"));
    platform::BoundedGetRequest request;
    request.url = QUrl(address, QUrl::StrictMode);
    request.headers.append({QByteArrayLiteral("accept"), QByteArrayLiteral("application/json")});
    request.limits.deadline = timeout;
    request.limits.maxBodyBytes = kReleaseJsonMaxBytes;
    platform::HttpResponse response;
    try {
        QCoro::Task<platform::HttpResponse> get = platform::boundedGet(std::move(request), std::move(makeNetwork));
        response = co_await std::move(get);
    } catch (const platform::HttpTransportError& error) {
        // An oversized body counts as a broken document and changes its exception type; timeouts
        // and other transport errors go on unchanged.
        if (error.reason() == platform::HttpTransportError::Reason::bodyTooLarge)
            throw ReleaseMetadataException(QStringLiteral("release JSON exceeds size limit"));
        throw;
    }
    if (isRedirect(response.status))
        throw ReleaseMetadataException(QStringLiteral("release redirect rejected"));
    co_return response;
}

QCoro::Task<UpdateStatus> fetchReleaseStatus(InstalledAppInfo installed, ReleaseFetchOptions options)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    QCoro::Task<platform::HttpResponse> pointerGet =
        fetchReleaseDocument(stableChannelPointerUrl(), timeLeft(stopwatch, options.budget), options.makeNetwork);
    const platform::HttpResponse pointerAnswer = co_await std::move(pointerGet);
    // Only the pointer's 404 means that nothing is published. A 404 for the manifest fails the
    // check for 200 further down and ends as metadataError.
    if (pointerAnswer.status == 404)
        co_return UpdateStatus::pending;
    if (pointerAnswer.status >= 500)
        co_return UpdateStatus::unavailable;
    requireValid(pointerAnswer.status == 200, QStringLiteral("stable HTTP status rejected"));
    const StableChannelPointer pointer = parseStableChannelPointer(pointerAnswer.body);
    if (!pointer.release)
        co_return UpdateStatus::pending;

    // The time left is worked out only now, so parsing the pointer has used up budget as well.
    QCoro::Task<platform::HttpResponse> manifestGet =
        fetchReleaseDocument(pointer.release->manifestUrl, timeLeft(stopwatch, options.budget), options.makeNetwork);
    const platform::HttpResponse manifestAnswer = co_await std::move(manifestGet);
    if (manifestAnswer.status >= 500)
        co_return UpdateStatus::unavailable;
    requireValid(manifestAnswer.status == 200, QStringLiteral("manifest HTTP status rejected"));
    co_return resolveArtifactStatus(installed, validateReleaseManifest(manifestAnswer.body, pointer));
}

QCoro::Task<UpdateStatus> queryReleaseStatus(InstalledAppInfo installed, ReleaseFetchOptions options)
{
    if (installed.platform != InstalledPlatform::windows)
        co_return UpdateStatus::unsupportedPlatform;
    try {
        QCoro::Task<UpdateStatus> fetching = fetchReleaseStatus(installed, std::move(options));
        const UpdateStatus status = co_await std::move(fetching);
        co_return status;
    } catch (const ReleaseMetadataException&) {
        co_return UpdateStatus::metadataError;
    } catch (...) {
        // Takes in the spent deadline and every other exception that is not a
        // ReleaseMetadataException.
        co_return UpdateStatus::unavailable;
    }
}

ReleaseStatusQuery networkReleaseStatusQuery(ReleaseFetchOptions options)
{
    // The options are held by value, so the query can outlive its maker and be called repeatedly.
    // The lambda is no coroutine itself, and queryReleaseStatus takes its arguments by value, so a
    // running task does not refer to the captures.
    return [options = std::move(options)](InstalledAppInfo installed) { return queryReleaseStatus(installed, options); };
}

} // namespace dorvalink::account
