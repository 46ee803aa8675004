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

#include <memory>
#include <optional>

namespace dorvalink::engine {

class StampFont;

class StampFontRegistry {
public:
    explicit StampFontRegistry(QList<SystemDefaultFontFile> systemDefaultFiles = systemDefaultFontFiles());

    // The font of these bytes, registered under "Dorvalink_" and the first 16 digits of the hash. A load
    // that failed stays failed for that content.
    QCoro::Task<std::shared_ptr<StampFont>> registerStampFont(QByteArray bytes, QString contentHash);
    QCoro::Task<std::shared_ptr<const SystemDefaultStampFonts>> systemDefaultFonts();

    qsizetype registeredCount() const { return m_fonts.size(); }

    static QString familyNameFor(const QString& contentHash);

private:
    QList<SystemDefaultFontFile> m_systemDefaultFiles;
    QHash<QString, SharedPromise<std::shared_ptr<StampFont>>> m_fonts;
    std::optional<SharedPromise<std::shared_ptr<const SystemDefaultStampFonts>>> m_systemDefault;
};

} // namespace dorvalink::engine
