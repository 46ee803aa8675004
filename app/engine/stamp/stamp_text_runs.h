#pragma once

// Splits a watermark text into runs by the font that draws them: the selected font where it covers a
// character, the fallback font where only that one does, and the system default font when no font file
// was given at all.

#include "engine/fonts/font_coverage.h"

#include <QList>
#include <QString>

#include <optional>

namespace dorvalink::engine {

enum class StampFontRole { systemDefault, primary, fallback };

struct StampTextRun {
    QString text;
    StampFontRole role = StampFontRole::systemDefault;
    bool operator==(const StampTextRun&) const = default;
};

// A coverage stands for a font only when that font's bytes are there; pass none otherwise. Characters that
// need no glyph (line breaks, controls) stay in the current run. Throws StateError when a printable
// character is covered by neither font while a font was given.
QList<StampTextRun> splitStampTextRuns(const QString& text, const std::optional<FontCoverage>& primaryCoverage,
                                       bool hasPrimaryFont, const std::optional<FontCoverage>& fallbackCoverage,
                                       bool hasFallbackFont);

} // namespace dorvalink::engine
