/*
 * Holds the font values the screen shows and signals when the list, the loading state or the
 * missing-font notice changes. A scan is bracketed by two calls: beginScan hands out a promise,
 * and takeScanned merges the result into the list. The caller settles the promise itself, so a
 * scan that lists nothing can end too. Fonts are told apart by path alone.
 */
#include "workspace/control/font_controller.h"

#include "localization/korean_translation.h"

#include <algorithm>

namespace dorvalink::workspace {

FontController::FontController(QObject* parent) : QObject(parent)
{
    // No scan runs before the screen starts one.
    m_scanEnded.resolve();
}

engine::FontFallbackSources FontController::fallbackSources() const
{
    engine::FontFallbackSources sources;
    sources.fontChoices = m_choices;
    sources.coverageCache = m_coverageCache;
    sources.bytesCache = m_bytesCache;
    sources.translateForState = [](const QString& text) { return shell::translateForState(text); };
    return sources;
}

SharedPromise<void> FontController::beginScan()
{
    // A fresh promise for each scan; whoever took the earlier one keeps waiting on that one. The
    // pending flag starts true, so the first scan sends no signal here.
    m_scanEnded = SharedPromise<void>();
    if (!m_scanPending) {
        m_scanPending = true;
        Q_EMIT choicesChanged();
    }
    return m_scanEnded;
}

void FontController::takeScanned(const QList<engine::SystemFontEntry>& scanned)
{
    QList<engine::SystemFontEntry> listed = scanned;
    for (const engine::SystemFontEntry& added : std::as_const(m_choices)) {
        // Scanned entries win over listed ones with the same path. With A and B scanned and B and
        // C listed, the result is A, B, C.
        if (std::none_of(listed.cbegin(), listed.cend(),
                         [&](const engine::SystemFontEntry& font) { return font.path == added.path; }))
            listed.append(added);
    }
    m_choices = std::move(listed);
    m_scanPending = false;
    Q_EMIT choicesChanged();
}

void FontController::addChoice(const engine::SystemFontEntry& font)
{
    if (isListed(font.path))
        return;
    m_choices.append(font);
    Q_EMIT choicesChanged();
}

void FontController::setFallbackNotice(const std::optional<QString>& notice)
{
    // Setting an equal notice again, or clearing an empty one, sends no signal.
    if (m_fallbackNotice == notice)
        return;
    m_fallbackNotice = notice;
    Q_EMIT fallbackNoticeChanged();
}

void FontController::applyNoticeUpdate(const engine::FontNoticeUpdate& update)
{
    switch (update.kind) {
    case engine::FontNoticeUpdate::Kind::keep:
        return;
    case engine::FontNoticeUpdate::Kind::clear:
        setFallbackNotice(std::nullopt);
        return;
    case engine::FontNoticeUpdate::Kind::set:
        setFallbackNotice(update.text);
        return;
    }
}

void FontController::setLastColorWheelRgb(int rgb)
{
    m_lastColorWheelRgb = rgb;
}

bool FontController::isListed(const QString& path) const
{
    return std::any_of(m_choices.cbegin(), m_choices.cend(),
                       [&](const engine::SystemFontEntry& font) { return font.path == path; });
}

} // namespace dorvalink::workspace
