/*
 * Holds the guide's entries and the preview downloads for the help videos. loadOnce() starts one
 * fetch and gives its promise to later callers, while entryFor() can answer at any moment, with
 * the built-in entry if need be. thumbnail() keeps one promise per address in the same way.
 */
#include "shell/help/help_video_catalog.h"

#include "localization/inline_texts.h"
#include "shell/help/app_guide.h"
#include "shell/help/help_downloads.h"

namespace dorvalink::shell {

namespace {

QPointer<HelpVideoCatalog>& installedCatalog()
{
    // A guarded pointer that owns nothing: it becomes null when the installed catalog is
    // destroyed.
    static QPointer<HelpVideoCatalog> catalog;
    return catalog;
}

// Settles `done` whatever the download gives.
QCoro::Task<void> downloadInto(QUrl url, platform::NetworkAccessFactory makeNetwork, SharedPromise<QByteArray> done)
{
    try {
        QCoro::Task<QByteArray> download =
            downloadTrustedResource(std::move(url), kHelpResourceMaxBytes, kHelpThumbnailDeadline, std::move(makeNetwork));
        QByteArray bytes = co_await std::move(download);
        done.resolve(std::move(bytes));
    } catch (...) {
        // Passes the failure to those waiting; without it their promise would never settle.
        done.reject(std::current_exception());
    }
}

} // namespace

HelpVideoCatalog::HelpVideoCatalog(platform::NetworkAccessFactory makeNetwork, QObject* parent)
    : QObject(parent), m_makeNetwork(std::move(makeNetwork))
{
}

SharedPromise<void> HelpVideoCatalog::loadOnce()
{
    if (!m_load) {
        // Stored before load() starts, so a call made meanwhile finds it. It stays set after a
        // failure too, and the guide is not requested again.
        m_load = SharedPromise<void>();
        load(*m_load);
    }
    return *m_load;
}

QCoro::Task<void> HelpVideoCatalog::load(SharedPromise<void> done)
{
    // The catalog may be destroyed during the download, so members are touched only after this
    // pointer has been checked.
    const QPointer<HelpVideoCatalog> self(this);
    try {
        QCoro::Task<Json> fetch = fetchAppGuideJson(m_makeNetwork);
        const Json guide = co_await std::move(fetch);
        if (self) {
            QMap<QString, HelpVideoEntry> entries = appGuideEntries(guide);
            // A guide without a valid entry leaves m_entries alone and signals no change.
            m_loaded = !entries.isEmpty();
            if (m_loaded) {
                m_entries = std::move(entries);
                Q_EMIT changed();
            }
        }
    } catch (...) {
        // The guide is optional: the entries stay as they were.
    }
    // Outside the try block, so waiters are released after a success, after a failure and when the
    // catalog has gone.
    done.resolve();
}

HelpVideoEntry HelpVideoCatalog::entryFor(const QString& tag) const
{
    if (const auto found = m_entries.constFind(tag); found != m_entries.constEnd())
        return *found;
    // With only "en" and "ko" loaded, another tag gets the "en" entry; the built-in one serves
    // when "en" is missing as well.
    if (const auto english = m_entries.constFind(QStringLiteral("en")); english != m_entries.constEnd())
        return *english;
    return defaultOnboardingEntry(tag);
}

SharedPromise<QByteArray> HelpVideoCatalog::thumbnail(const QUrl& url)
{
    if (const auto found = m_thumbnails.constFind(url); found != m_thumbnails.constEnd())
        return *found;
    SharedPromise<QByteArray> download;
    // Inserted before the download starts, so a second request for the address shares it. The
    // promise is kept afterwards, whether it succeeded or failed.
    m_thumbnails.insert(url, download);
    downloadInto(url, m_makeNetwork, download);
    return download;
}

HelpVideoCatalog* installedHelpVideoCatalog()
{
    return installedCatalog().data();
}

void installHelpVideoCatalog(HelpVideoCatalog* catalog)
{
    installedCatalog() = catalog;
}

} // namespace dorvalink::shell
