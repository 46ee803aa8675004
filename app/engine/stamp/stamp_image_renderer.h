#pragma once

// Turns a watermark text into its stamp image: from the cache when the same text, style and fonts were
// drawn before, else rendered: runs by font coverage, laid out, turned and painted into a PNG.

#include "engine/fonts/font_coverage.h"
#include "engine/stamp/font_content_hash_memo.h"
#include "engine/stamp/prepared_fonts.h"
#include "engine/stamp/stamp_font_registry.h"
#include "engine/stamp/stamp_image.h"
#include "engine/stamp/stamp_image_cache.h"
#include "engine/stamp/stamp_image_style.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace dorvalink::engine {

// The caches of the stamping engine (stamp images, font registrations, and the content hashes of recent
// font buffers); the engine keeps one set for the process, on the UI thread.
struct StampImageCaches {
    StampImageCache images;
    StampFontRegistry fonts;
    FontContentHashMemo fontHashes;
};

StampImageCaches& processStampImageCaches();

// The fonts of a stamp: either the export's prepared fonts, or (for the preview) any of the loose values.
struct StampFontInputs {
    std::optional<PreparedFonts> preparedFonts;
    std::optional<QByteArray> primaryFontBytes;
    std::optional<QByteArray> fallbackFontBytes;
    std::optional<FontCoverage> primaryCoverage;
};

// Throws ArgumentError when prepared fonts and loose font values are both given; a failed render's error
// (StateError, PdfLimitException) otherwise. The two forms of one stamp are cached apart.
QCoro::Task<StampImage> prepareStampImage(StampImageCaches& caches, QString text, StampImageStyle style,
                                          StampFontInputs fonts, StampImageForm form = StampImageForm::png);

struct StampRenderFont {
    std::optional<QByteArray> bytes;
    QString hash = QStringLiteral("-");
    std::optional<FontCoverage> coverage;
};

QCoro::Task<StampImage> renderStampImage(StampFontRegistry& registry, StampRenderFont primary,
                                         StampRenderFont fallback, StampImageStyle style, QString text,
                                         StampImageForm form = StampImageForm::png);

} // namespace dorvalink::engine
