#pragma once

// What the help video dialog shows, per UI language: the in-app guide's entries once loaded, the English
// entry for a language without one, the built-in entry without either. A catalog loads the guide at most
// once and keeps every preview image it downloads (failed ones too) for as long as it lives; it notifies
// when its entries change.

#include "common/async.h"
#include "localization/help_video_entry.h"
#include "platform/network_access.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace dorvalink::shell {

class HelpVideoCatalog : public QObject {
    Q_OBJECT
public:
    explicit HelpVideoCatalog(platform::NetworkAccessFactory makeNetwork = platform::makeSystemNetworkAccess,
                              QObject* parent = nullptr);

    const QMap<QString, HelpVideoEntry>& entries() const { return m_entries; }
    // True when the last load took at least one entry.
    bool isLoaded() const { return m_loaded; }

    // Starts the guide's load the first time; every call gives that same load. It never fails: a guide
    // that cannot be fetched or read leaves the catalog as it was.
    SharedPromise<void> loadOnce();
    // The entry for a language tag: the guide's, else the guide's English one, else the built-in one.
    HelpVideoEntry entryFor(const QString& tag) const;
    // The preview image's bytes, downloaded on the first request (capped, trusted hosts only).
    SharedPromise<QByteArray> thumbnail(const QUrl& url);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load(SharedPromise<void> done);

    platform::NetworkAccessFactory m_makeNetwork;
    QMap<QString, HelpVideoEntry> m_entries;
    bool m_loaded = false;
    std::optional<SharedPromise<void>> m_load;
    QHash<QUrl, SharedPromise<QByteArray>> m_thumbnails;
};

// The catalog the help entry of the settings menu reuses: the tutorial host's while it lives.
HelpVideoCatalog* installedHelpVideoCatalog();
void installHelpVideoCatalog(HelpVideoCatalog* catalog);

} // namespace dorvalink::shell
