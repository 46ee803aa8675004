#pragma once

// The fonts stamps are drawn with, loaded once per font content and kept for the life of the process
// (registrations are never dropped), plus the system default chain, loaded at its first use. Lives on the
// UI thread; two requests for the same content share one pending load.

#include "common/async.h"
#include "engine/stamp/system_default_stamp_fonts.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <memory>
#include <utility>
#include <optional>

namespace dorvalink::engine {

class StampFont;

class StampFontRegistry {
public:
    explicit StampFontRegistry(QList<SystemDefaultFontFile> systemDefaultFiles = systemDefaultFontFiles());

    // The font of these bytes, registered under "Dorvalink_" and the first 16 digits of the hash. A load
    // that failed stays failed for that content.
    QCoro::Task<std::shared_ptr<StampFont>> registerStampFont(QByteArray bytes, QString contentHash);
    // The system default chain; its bold files are read only for a bold text. Each file of the chain is
    // read and loaded once, whichever of the two chains needs it.
    QCoro::Task<std::shared_ptr<const SystemDefaultStampFonts>> systemDefaultFonts(bool bold);

    qsizetype registeredCount() const { return m_fonts.size(); }

    static QString familyNameFor(const QString& contentHash);

private:
    using FontPromise = SharedPromise<std::shared_ptr<StampFont>>;
    using ChainPromise = SharedPromise<std::shared_ptr<const SystemDefaultStampFonts>>;

    // One installed file of the chain (none when it is missing or unusable), loaded on a worker.
    FontPromise installedFont(const QString& path);
    static QCoro::Task<void> composeChain(ChainPromise chain, QList<std::pair<FontPromise, std::optional<FontPromise>>> files);

    QList<SystemDefaultFontFile> m_systemDefaultFiles;
    QHash<QString, FontPromise> m_fonts;
    QHash<QString, FontPromise> m_installed;
    std::array<std::optional<ChainPromise>, 2> m_systemDefault; // regular, bold
};

} // namespace dorvalink::engine
