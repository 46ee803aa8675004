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

// The regular and (when asked for) the bold font of one file of the chain; none where a file was unusable.
struct SystemDefaultFontPair {
    std::shared_ptr<StampFont> regular;
    std::shared_ptr<StampFont> bold;
};

class SystemDefaultStampFonts {
public:
    // The chain of the pairs that have a regular font. Throws StateError when none has.
    static std::shared_ptr<const SystemDefaultStampFonts> of(const QList<SystemDefaultFontPair>& loaded);
    // Reads the files that exist (through the guarded font reader); the bold files only when `withBold`.
    static std::shared_ptr<const SystemDefaultStampFonts> load(const QList<SystemDefaultFontFile>& files,
                                                               bool withBold = true);

    // The regular (or bold) face of the first file mapping the code point; the first file when none does.
    // Without a bold font the regular face is chosen (bold is then synthesised).
    StampFontChoice choose(char32_t codePoint, bool bold) const;
    // The face whose vertical metrics place the lines.
    StampFontChoice metricsFont() const;

private:
    QList<SystemDefaultFontPair> m_entries;
};

// One font file of the chain, read through the guarded font reader; none when it is missing or unusable.
std::shared_ptr<StampFont> loadInstalledStampFont(const QString& path);

} // namespace dorvalink::engine
