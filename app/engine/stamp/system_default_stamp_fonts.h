#pragma once

// The fonts that draw a watermark whose recipe names no font file: a fixed chain of installed files, each
// character drawn by the first file that maps it. Fixed files (not the toolkit's font matching) keep the
// picture the same on every run, and the CJK collection first makes Korean, Japanese and Chinese work.

#include <QList>
#include <QString>

#include <memory>

namespace dorvalink::engine {

class StampFont;

struct SystemDefaultFontFile {
    QString regularPath;
    QString boldPath; // empty when the family has no bold file; bold is then synthesised
};

// Noto Sans CJK, then DejaVu Sans.
QList<SystemDefaultFontFile> systemDefaultFontFiles();

struct StampFontChoice {
    StampFont* font = nullptr;
    int face = 0;
    bool operator==(const StampFontChoice&) const = default;
};

class SystemDefaultStampFonts {
public:
    // Reads the files that exist (through the guarded font reader). Throws StateError when none is usable.
    static std::shared_ptr<const SystemDefaultStampFonts> load(const QList<SystemDefaultFontFile>& files);

    // The regular (or bold) face of the first file mapping the code point; the first file when none does.
    StampFontChoice choose(char32_t codePoint, bool bold) const;
    // The face whose vertical metrics place the lines.
    StampFontChoice metricsFont() const;

private:
    struct Entry {
        std::shared_ptr<StampFont> regular;
        std::shared_ptr<StampFont> bold;
    };
    QList<Entry> m_entries;
};

} // namespace dorvalink::engine
