/*
 * Produces the preview and viewer pictures by loading the fonts, running the real stamp on one
 * page and rendering the resulting PDF, and separately counts a source's pages. Both picture entry
 * points forward to one shared coroutine and differ only in whether a kept parse of the source is
 * passed along. That coroutine turns exceptions into error text, whereas the page count lets them
 * through.
 */
#include "engine/run/preview_stamp.h"

#include "common/errors.h"
#include "engine/pdf_editor.h"
#include "engine/run/engine_handles.h"
#include "engine/run/pdf_input_cache.h"
#include "engine/run/preview_render.h"
#include "engine/run/stamp_pdf.h"
#include "engine/stamp_settings.h"

namespace dorvalink::engine {

namespace {

QCoro::Task<PreviewResult> stampPreview(PdfStampEngine engine, PreviewStampRequest request, QString path,
                                        CancellationCheck isCancelled, std::optional<int> pageIndex,
                                        EngineCancelGroupPtr engineCancel, ViewerSourceKeeperPtr viewerSource)
{
    // Declared outside the try block so that notices gathered before a failure can still be
    // returned with the error.
    QList<FontNoticeUpdate> notices;
    try {
        QCoro::Task<LoadedFontBytes> loadingSelected =
            loadSelectedFontBytes(request.fontSources, request.recipe.fontPath, request.text);
        const LoadedFontBytes selected = co_await std::move(loadingSelected);
        notices.append(selected.notice);
        // Stays empty when no selected font was loaded; the fallback search and the stamp run both
        // receive it in that state.
        std::optional<FontCoverage> coverage;
        if (selected.bytes)
            coverage = loadFontCoverage(*selected.bytes);
        // Must follow the selected font's load, because the search takes that font's coverage as
        // input.
        QCoro::Task<LoadedFontBytes> loadingFallback =
            findFallbackFontForText(request.fontSources, coverage, request.recipe.fontPath, request.text);
        const LoadedFontBytes fallback = co_await std::move(loadingFallback);
        notices.append(fallback.notice);

        // The viewer's page goes through a cache of its own so that the file is read once per request.
        const std::shared_ptr<PdfInputCache> cache = pageIndex ? std::make_shared<PdfInputCache>() : nullptr;

        StampPdfOptions options;
        options.primaryFontBytes = selected.bytes;
        options.fallbackFontBytes = fallback.bytes;
        options.primaryCoverage = coverage;
        // The index counts from 0; the stamp run rejects one outside the document with an error,
        // which ends up as the result's text.
        options.pageIndex = pageIndex;
        // Exactly one of the two page choices is in force, and either one makes the final save
        // skip protection.
        options.firstPageOnly = !pageIndex.has_value();
        options.engineCancel = std::move(engineCancel);
        options.viewerSource = std::move(viewerSource);
        QCoro::Task<QByteArray> stamping = stampPdf(engine, cache, path, previewStampSettings(request.recipe), isCancelled,
                                                    request.sourcePassword, request.text, std::move(options));
        const QByteArray stamped = co_await std::move(stamping);
        QCoro::Task<PreviewImage> rendering = renderPreviewPage(stamped, isCancelled);
        const PreviewImage image = co_await std::move(rendering);
        // The division cannot meet a zero height, because the preview size is at least one pixel a
        // side. A 1200 × 800 picture gives 1.5.
        co_return PreviewResult{image.pngBytes, double(image.width) / double(image.height), std::nullopt, notices, {}};
    } catch (...) {
        // Cancellation lands here too, so callers see it as error text and not as an exception.
        co_return PreviewResult{std::nullopt, 0, errorTextForm(std::current_exception()), notices, {}};
    }
}

} // namespace

QCoro::Task<PreviewResult> runPreviewStamp(PdfStampEngine engine, PreviewStampRequest request, QString path,
                                           CancellationCheck isCancelled, std::optional<int> pageIndex,
                                           EngineCancelGroupPtr engineCancel)
{
    // Not a coroutine itself: the arguments move straight into the shared coroutine's frame. No
    // keeper is passed, so the run parses the source itself even when a page index is given.
    return stampPreview(engine, std::move(request), std::move(path), std::move(isCancelled), pageIndex,
                        std::move(engineCancel), nullptr);
}

QCoro::Task<PreviewResult> renderViewerPage(PdfStampEngine engine, PreviewStampRequest request, QString path,
                                            int pageIndex, CancellationCheck isCancelled,
                                            EngineCancelGroupPtr engineCancel, ViewerSourceKeeperPtr viewerSource)
{
    return stampPreview(engine, std::move(request), std::move(path), std::move(isCancelled), pageIndex,
                        std::move(engineCancel), std::move(viewerSource));
}

QCoro::Task<int> countPdfPages(PdfStampEngine engine, QString path, std::optional<QString> password)
{
    PdfEngineClient& client = engine.engineClient();
    // Lives only for this call, so nothing stays in memory afterwards; what it adds is the check
    // that the file did not change while being read.
    PdfInputCache cache;
    QCoro::Task<std::shared_ptr<DataSource>> reading = readThroughInputCache(cache, path);
    const std::shared_ptr<DataSource> source = co_await std::move(reading);
    QCoro::Task<EngineDocumentPtr> opening = openDocumentWithTypedPasswordErrors(client, source, password);
    const EngineDocumentPtr document = co_await std::move(opening);
    // Copied out before the document is disposed of, since the result is returned after that.
    const int pages = document->pageCount;
    // Awaited before returning, so the engine's copy of the document is not left behind; there is
    // no earlier failure to pass on.
    QCoro::Task<void> disposing = disposeDocumentOnExit(client, document, nullptr);
    co_await std::move(disposing);
    co_return pages;
}

} // namespace dorvalink::engine
