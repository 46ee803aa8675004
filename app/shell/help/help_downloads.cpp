/*
 * Downloads help resources under a size cap and a deadline. downloadTrustedResource() checks the
 * address, runs the GET and turns unusable answers into FormatError; fetchAppGuideJson() builds on
 * it and adds the decoding and the check for an object.
 */
#include "shell/help/help_downloads.h"

#include "common/errors.h"
#include "common/site_url.h"
#include "platform/bounded_get.h"
#include "shell/help/trusted_help_url.h"

#include <QStringDecoder>

namespace dorvalink::shell {

QCoro::Task<QByteArray> downloadTrustedResource(QUrl url, qint64 maxBodyBytes, std::chrono::milliseconds deadline,
                                                platform::NetworkAccessFactory makeNetwork)
{
    // Checked before any request is made. The flag selects the thumbnail list, so the guide's own
    // address must be on that list too.
    if (!isTrustedHelpUrl(url, true))
        throw FormatError(QStringLiteral("untrusted resource"));
    platform::BoundedGetRequest request;
    request.url = url;
    request.limits.deadline = deadline;
    request.limits.maxBodyBytes = maxBodyBytes;
    platform::HttpResponse response;
    try {
        QCoro::Task<platform::HttpResponse> get = platform::boundedGet(std::move(request), std::move(makeNetwork));
        response = co_await std::move(get);
    } catch (const platform::HttpTransportError& error) {
        // Only the size limit becomes a FormatError; other transport errors go on to the caller
        // unchanged.
        if (error.reason() != platform::HttpTransportError::Reason::bodyTooLarge)
            throw;
        // Declared over the cap (refused at the head) or grown past it (cut while it arrives).
        throw FormatError(QStringLiteral("resource too large"));
    }
    if (response.status != 200)
        throw FormatError(QStringLiteral("resource unavailable"));
    co_return response.body;
}

QCoro::Task<Json> fetchAppGuideJson(platform::NetworkAccessFactory makeNetwork)
{
    QCoro::Task<QByteArray> download =
        downloadTrustedResource(siteUrl(QStringLiteral("/api/app-guide")), kAppGuideMaxBytes, kAppGuideDeadline,
                                std::move(makeNetwork));
    const QByteArray body = co_await std::move(download);
    // Stateless decoding treats a character cut off at the end of the body as an error, instead of
    // holding it back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        throw FormatError(QStringLiteral("invalid guide"));
    Json guide = parseJson(text);
    // Valid JSON such as [1] stops here, so callers can look up members directly.
    if (!guide.is_object())
        throw FormatError(QStringLiteral("invalid guide"));
    co_return guide;
}

} // namespace dorvalink::shell
