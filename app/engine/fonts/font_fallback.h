#pragma once

// Loads the recipe's font file and finds fallback font files for characters it lacks (or for the whole
// text when the file has gone). The main screen owns the font list and the font notice; these functions
// take a copy of what they read and return what the screen should change, which it applies only while it
// is still shown.

#include "engine/fonts/font_bytes_cache.h"
#include "engine/fonts/font_coverage.h"
#include "engine/fonts/font_coverage_cache.h"
#include "engine/fonts/system_font_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::engine {

// The app's translation of a state error's Korean text into the current UI language.
QString defaultTranslateForState(const QString& text);

// The files tried first when a fallback font is needed: the Noto Sans CJK collection, then DejaVu Sans.
QStringList fixedFallbackFontFiles();

// What to do with the font notice shown under the font control.
struct FontNoticeUpdate {
    enum class Kind { keep, clear, set };
    Kind kind = Kind::keep;
    QString text; // the Korean text when set (translated when shown)

    static FontNoticeUpdate keep() { return {}; }
    static FontNoticeUpdate clear() { return {Kind::clear, {}}; }
    static FontNoticeUpdate set(QString text) { return {Kind::set, std::move(text)}; }
    bool operator==(const FontNoticeUpdate&) const = default;
};

// What a fallback search reads: the font list as it was when the search started (a copy, so a scan that
// finishes meanwhile does not disturb the walk), the fixed files tried before it, the screen's caches
// of coverages and recent font bytes (optional; shared, so a search outlives the screen that started it)
// and the translation of state errors into the UI language.
struct FontFallbackSources {
    QList<SystemFontEntry> fontChoices;
    QStringList fixedCandidates = fixedFallbackFontFiles();
    std::shared_ptr<FontCoverageCache> coverageCache;
    std::shared_ptr<FontBytesCache> bytesCache;
    std::function<QString(const QString&)> translateForState = defaultTranslateForState;
};

struct FoundFallbackFont {
    QByteArray bytes;
    QString fileName; // the file's name with its extension, as the notices show it
};

struct LoadedFontBytes {
    std::optional<QByteArray> bytes;
    FontNoticeUpdate notice;
};

// The first candidate file (fixed files, then the font list) that covers every printable character of the
// text. Throws the translated StateError "워터마크 문구 전체를 지원하는 대체 글꼴을 찾지 못했습니다. 설치된 글꼴을
// 확인해주세요." when none does, and a candidate's read error when one cannot be read.
QCoro::Task<FoundFallbackFont> searchFallbackFont(FontFallbackSources sources, QString text);

// The selected font file's bytes (none for the system default font). A path that is not a usable font
// file counts as missing: the first file covering the whole text stands in, and the notice says so.
QCoro::Task<LoadedFontBytes> loadSelectedFontBytes(FontFallbackSources sources, std::optional<QString> fontPath,
                                                   QString text);

// The bytes of a fallback font for the characters the selected font's coverage lacks, or none when it
// lacks none (or there is no selected file).
QCoro::Task<LoadedFontBytes> findFallbackFontForText(FontFallbackSources sources, std::optional<FontCoverage> coverage,
                                                     std::optional<QString> fontPath, QString text);

} // namespace dorvalink::engine
