/*
 * Turns a watermark request into one shared result per cache key. prepareStampImage settles the
 * fonts and their hashes, builds the key, then awaits the promise stored under it, or stores a new
 * one and starts renderStampImage. The render registers the fonts, splits the text into runs by
 * coverage, lays them out and hands the painting to a worker. Its outcome, image or error, reaches
 * the waiting requests through settleRender.
 */
#include "engine/stamp/stamp_image_renderer.h"

#include "common/errors.h"
#include "common/worker.h"
#include "engine/fonts/font_content_hash.h"
#include "engine/stamp/stamp_canvas.h"
#include "engine/stamp/stamp_font.h"
#include "engine/stamp/stamp_layout.h"
#include "engine/stamp/stamp_text_runs.h"

#include <algorithm>

namespace dorvalink::engine {
namespace {

// Owns both the promise and the render task in its own frame, so the render goes on after
// prepareStampImage has let go of them. Catching everything matters: an error that escaped here
// would leave the requests waiting on the promise without an answer.
QCoro::Task<void> settleRender(SharedPromise<StampImage> promise, QCoro::Task<StampImage> render)
{
    try {
        promise.resolve(co_await std::move(render));
    } catch (...) {
        promise.reject(std::current_exception());
    }
}

// A null pointer stands for a font that was not given. Both parameters are references, so they
// must outlive the await; renderStampImage keeps the font in its own frame.
QCoro::Task<std::shared_ptr<StampFont>> registerIfPresent(StampFontRegistry& registry, const StampRenderFont& font)
{
    if (!font.bytes)
        co_return std::shared_ptr<StampFont>();
    co_return co_await registry.registerStampFont(*font.bytes, font.hash);
}

// Coverage that came with the font wins; otherwise it is read from the bytes. The result is empty
// only when there are no bytes or when loadFontCoverage itself yields nothing.
std::optional<FontCoverage> coverageOf(const StampRenderFont& font)
{
    if (font.coverage || !font.bytes)
        return font.coverage;
    return loadFontCoverage(*font.bytes);
}

// Without a primary font the chain is needed even when no run has the systemDefault role, because
// layoutStampText then takes its line metrics from it.
bool needsSystemDefaultFonts(const QList<StampTextRun>& runs, bool hasPrimary)
{
    return !hasPrimary || std::any_of(runs.begin(), runs.end(), [](const StampTextRun& run) {
               return run.role == StampFontRole::systemDefault;
           });
}

} // namespace

StampImageCaches& processStampImageCaches()
{
    static StampImageCaches caches;
    return caches;
}

QCoro::Task<StampImage> prepareStampImage(StampImageCaches& caches, QString text, StampImageStyle style,
                                          StampFontInputs fonts, StampImageForm form)
{
    if (fonts.preparedFonts && (fonts.primaryFontBytes || fonts.fallbackFontBytes || fonts.primaryCoverage))
        throw ArgumentError(QStringLiteral("Pass preparedFonts or font bytes, not both."));

    StampRenderFont primary;
    StampRenderFont fallback;
    if (fonts.preparedFonts) {
        const PreparedFonts& prepared = *fonts.preparedFonts;
        primary = {prepared.primary(), prepared.primaryHash(), prepared.primaryCoverage()};
        fallback = {prepared.fallback(), prepared.fallbackHash(), prepared.fallbackCoverage()};
    } else {
        // Each await is a statement of its own: g++ 12 mishandles temporaries of an await inside a braced list.
        QCoro::Task<QString> hashingPrimary = caches.fontHashes.hashOf(fonts.primaryFontBytes);
        QString primaryHash = co_await std::move(hashingPrimary);
        QCoro::Task<QString> hashingFallback = caches.fontHashes.hashOf(fonts.fallbackFontBytes);
        QString fallbackHash = co_await std::move(hashingFallback);
        primary = {fonts.primaryFontBytes, std::move(primaryHash), fonts.primaryCoverage};
        // The inputs carry no coverage for a loose fallback font, so coverageOf reads it from the
        // bytes at render time.
        fallback = {fonts.fallbackFontBytes, std::move(fallbackHash), std::nullopt};
    }

    QString key = stampImageKey(text, style, primary.hash, fallback.hash);
    // Only planes get a suffix, so a PNG and the planes of the same stamp never answer for each
    // other.
    if (form == StampImageForm::planes)
        key += QStringLiteral("|planes");
    auto cached = caches.images.find(key);
    if (!cached) {
        SharedPromise<StampImage> pending;
        // Stored before the render starts: a QCoro task runs at once up to its first suspension,
        // and a request for the same key arriving after that must find this pending promise
        // instead of rendering again.
        caches.images.insert(key, pending);
        QCoro::Task<StampImage> rendering = renderStampImage(caches.fonts, std::move(primary), std::move(fallback), style, text, form);
        QCoro::Task<void> settling = settleRender(pending, std::move(rendering));
        // Dropping a QCoro task does not cancel it; the coroutine runs to its end and settles the
        // promise.
        Q_UNUSED(settling);
        cached = pending;
    }
    // This copy shares the promise's state, so the wait survives the entry's eviction from the
    // cache.
    const SharedPromise<StampImage> result = *cached;
    co_return co_await result;
}

QCoro::Task<StampImage> renderStampImage(StampFontRegistry& registry, StampRenderFont primary,
                                         StampRenderFont fallback, StampImageStyle style, QString text,
                                         StampImageForm form)
{
    StampFontSet fonts;
    QCoro::Task<std::shared_ptr<StampFont>> registeringPrimary = registerIfPresent(registry, primary);
    fonts.primary = co_await std::move(registeringPrimary);
    QCoro::Task<std::shared_ptr<StampFont>> registeringFallback = registerIfPresent(registry, fallback);
    fonts.fallback = co_await std::move(registeringFallback);

    const QList<StampTextRun> runs = splitStampTextRuns(text, coverageOf(primary), primary.bytes.has_value(),
                                                        coverageOf(fallback), fallback.bytes.has_value());
    // When the primary and fallback files draw all of the text, the chain stays null and its files
    // are not loaded; layout then must not touch it.
    if (needsSystemDefaultFonts(runs, fonts.primary != nullptr)) {
        QCoro::Task<std::shared_ptr<const SystemDefaultStampFonts>> loading = registry.systemDefaultFonts(style.bold);
        fonts.systemDefault = co_await std::move(loading);
    }

    const StampLayout layout = layoutStampText(runs, fonts, style);
    const StampCanvas canvas = stampCanvasFor(layout.width, layout.height, style);
    // Painting and encoding touch only copies, so they run on a worker and keep the UI responsive. A
    // failure keeps its cause: the user learns what could not be made.
    QCoro::Task<StampImage> painting =
        onWorker([layout, style, canvas, form] { return paintStampImage(layout, style, canvas, form); });
    StampImage stamp;
    try {
        stamp = co_await std::move(painting);
    } catch (const StateError&) {
        // Already an error of the expected type, so it passes on unchanged; other types are
        // wrapped below in a StateError that carries their text.
        throw;
    } catch (...) {
        throw StateError(QStringLiteral("워터마크 이미지를 만들지 못했습니다: ") + errorTextForm(std::current_exception()));
    }
    co_return stamp;
}

} // namespace dorvalink::engine
