/*
 * Builds a fallback chain of installed fonts and answers which font and face draw a given code
 * point. Paths go through loadInstalledStampFont, the loaded pairs through of(), which drops those
 * without a regular font, and choose() then searches what is left in list order. Since of()
 * refuses an empty chain, the lookups can rely on a first entry.
 */
#include "engine/stamp/system_default_stamp_fonts.h"

#include "common/errors.h"
#include "engine/fonts/font_file_reader.h"
#include "engine/stamp/stamp_font.h"

namespace dorvalink::engine {

std::shared_ptr<StampFont> loadInstalledStampFont(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    try {
        const auto file = readFontFile(path);
        return file ? StampFont::load(file->bytes, path) : nullptr;
    } catch (const AppError&) {
        // An unreadable file of the chain is left out; the next one draws instead.
        return nullptr;
    }
}

QList<SystemDefaultFontFile> systemDefaultFontFiles()
{
    return {
        {QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
         QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc")},
        {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
         QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")},
    };
}

std::shared_ptr<const SystemDefaultStampFonts> SystemDefaultStampFonts::of(const QList<SystemDefaultFontPair>& loaded)
{
    auto fonts = std::make_shared<SystemDefaultStampFonts>();
    for (const SystemDefaultFontPair& pair : loaded) {
        // A pair with only a bold font is dropped too, because choose() and metricsFont()
        // dereference the regular font unchecked.
        if (pair.regular)
            fonts->m_entries.append(pair);
    }
    if (fonts->m_entries.isEmpty())
        throw StateError(QStringLiteral("워터마크 이미지를 만들지 못했습니다."));
    return fonts;
}

std::shared_ptr<const SystemDefaultStampFonts> SystemDefaultStampFonts::load(const QList<SystemDefaultFontFile>& files,
                                                                            bool withBold)
{
    QList<SystemDefaultFontPair> loaded;
    for (const SystemDefaultFontFile& file : files)
        loaded.append({loadInstalledStampFont(file.regularPath), withBold ? loadInstalledStampFont(file.boldPath) : nullptr});
    return of(loaded);
}

StampFontChoice SystemDefaultStampFonts::choose(char32_t codePoint, bool bold) const
{
    for (const SystemDefaultFontPair& entry : m_entries) {
        // A negative face means that this file does not map the code point, so the next one is
        // asked.
        const int face = entry.regular->faceFor(codePoint);
        if (face < 0)
            continue;
        // The bold file must map the character itself; if it doesn't, the regular face of the same
        // entry is used rather than a later entry's bold.
        if (bold && entry.bold) {
            const int boldFace = entry.bold->faceFor(codePoint);
            if (boldFace >= 0)
                return {entry.bold.get(), boldFace};
        }
        return {entry.regular.get(), face};
    }
    return metricsFont();
}

// Needs a non-empty chain, which of() guarantees.
StampFontChoice SystemDefaultStampFonts::metricsFont() const { return {m_entries.first().regular.get(), 0}; }

} // namespace dorvalink::engine
