#pragma once

// The workspace's fonts: the font menu's list (the scanned system fonts, then files the user or a recipe
// brought), whether the start-up scan is still running, the caches a fallback search reads, the notice
// about a missing font the recipe panel shows, and the colour the colour wheel opens on. The screen runs
// the scan and the pickers and hands their results here; the controller holds the values and says what
// changed.

#include "common/async.h"
#include "engine/fonts/font_bytes_cache.h"
#include "engine/fonts/font_coverage_cache.h"
#include "engine/fonts/font_fallback.h"
#include "engine/fonts/system_font_entry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::workspace {

// The colour wheel's start before the user has chosen a colour.
inline constexpr int kInitialColorWheelRgb = 0x1F2937;

class FontController : public QObject {
    Q_OBJECT

public:
    explicit FontController(QObject* parent = nullptr);

    const QList<engine::SystemFontEntry>& choices() const { return m_choices; }
    // True until the first scan has handed its list over.
    bool isScanPending() const { return m_scanPending; }
    // Settles when the scan running now (or the last one) has ended, whether it listed fonts or not.
    SharedPromise<void> scanEnded() const { return m_scanEnded; }
    const std::optional<QString>& fallbackNotice() const { return m_fallbackNotice; }
    int lastColorWheelRgb() const { return m_lastColorWheelRgb; }
    // The font list and caches as a fallback search reads them now.
    engine::FontFallbackSources fallbackSources() const;

    // A scan starts: the list reads as loading until takeScanned; answers the promise to settle at its end.
    SharedPromise<void> beginScan();
    // The scanned fonts become the list; files added meanwhile stay after them.
    void takeScanned(const QList<engine::SystemFontEntry>& scanned);
    // Appends a font file not listed yet.
    void addChoice(const engine::SystemFontEntry& font);
    void setFallbackNotice(const std::optional<QString>& notice);
    void applyNoticeUpdate(const engine::FontNoticeUpdate& update);
    void setLastColorWheelRgb(int rgb);

Q_SIGNALS:
    void choicesChanged();
    void fallbackNoticeChanged();

private:
    bool isListed(const QString& path) const;

    QList<engine::SystemFontEntry> m_choices;
    bool m_scanPending = true;
    SharedPromise<void> m_scanEnded;
    std::optional<QString> m_fallbackNotice;
    int m_lastColorWheelRgb = kInitialColorWheelRgb;
    const std::shared_ptr<engine::FontCoverageCache> m_coverageCache = std::make_shared<engine::FontCoverageCache>();
    const std::shared_ptr<engine::FontBytesCache> m_bytesCache = std::make_shared<engine::FontBytesCache>();
};

} // namespace dorvalink::workspace
