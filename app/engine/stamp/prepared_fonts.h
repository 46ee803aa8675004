#pragma once

// The fonts of one export run: the selected font file and the fallback file, copied once, with their
// content hashes and coverages worked out at first use and then kept. Copies share those values.

#include "engine/fonts/font_coverage.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::engine {

class PreparedFonts {
public:
    PreparedFonts(const std::optional<QByteArray>& primary, const std::optional<QByteArray>& fallback);

    const std::optional<QByteArray>& primary() const { return m_state->primary; }
    const std::optional<QByteArray>& fallback() const { return m_state->fallback; }
    const QString& primaryHash() const;
    const QString& fallbackHash() const;
    // None without bytes.
    const std::optional<FontCoverage>& primaryCoverage() const;
    const std::optional<FontCoverage>& fallbackCoverage() const;

private:
    struct State {
        std::optional<QByteArray> primary;
        std::optional<QByteArray> fallback;
        std::optional<QString> primaryHash;
        std::optional<QString> fallbackHash;
        std::optional<std::optional<FontCoverage>> primaryCoverage;
        std::optional<std::optional<FontCoverage>> fallbackCoverage;
    };
    std::shared_ptr<State> m_state;
};

} // namespace dorvalink::engine
