/*
 * Copies both font buffers up front and fills hashes and coverages into one shared state when
 * first asked for. The getters are const yet write to that state without a lock, so the first use
 * of a value must not overlap another use of it on a second thread.
 */
#include "engine/stamp/prepared_fonts.h"

#include "engine/fonts/font_content_hash.h"

namespace dorvalink::engine {
namespace {

std::optional<QByteArray> deepCopy(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes->constData(), bytes->size());
}

const QString& hashOnce(std::optional<QString>& slot, const std::optional<QByteArray>& bytes)
{
    if (!slot)
        slot = fontContentHash(bytes);
    return *slot;
}

// The outer optional tells whether the coverage was worked out, the inner whether there were
// bytes. Both branches have the inner type, so a missing font still fills the slot and is not
// worked out again.
const std::optional<FontCoverage>& coverageOnce(std::optional<std::optional<FontCoverage>>& slot,
                                                const std::optional<QByteArray>& bytes)
{
    if (!slot)
        slot = bytes ? std::optional<FontCoverage>(loadFontCoverageOfOwnedBytes(*bytes)) : std::nullopt;
    return *slot;
}

} // namespace

PreparedFonts::PreparedFonts(const std::optional<QByteArray>& primary, const std::optional<QByteArray>& fallback)
    : m_state(std::make_shared<State>())
{
    m_state->primary = deepCopy(primary);
    m_state->fallback = deepCopy(fallback);
}

const QString& PreparedFonts::primaryHash() const { return hashOnce(m_state->primaryHash, m_state->primary); }
const QString& PreparedFonts::fallbackHash() const { return hashOnce(m_state->fallbackHash, m_state->fallback); }

const std::optional<FontCoverage>& PreparedFonts::primaryCoverage() const
{
    return coverageOnce(m_state->primaryCoverage, m_state->primary);
}

const std::optional<FontCoverage>& PreparedFonts::fallbackCoverage() const
{
    return coverageOnce(m_state->fallbackCoverage, m_state->fallback);
}

} // namespace dorvalink::engine
