#include "engine/run/preview_stamp.h"

#include "common/errors.h"
#include "engine/pdf_editor.h"
#include "engine/run/engine_handles.h"
#include "engine/run/pdf_input_cache.h"
#include "engine/run/preview_render.h"
#include "engine/run/stamp_pdf.h"
#include "engine/stamp_settings.h"

namespace dorvalink::engine {

QCoro::Task<PreviewResult> runPreviewStamp(PdfStampEngine engine, PreviewStampRequest request, QString path,
                                           CancellationCheck isCancelled, std::optional<int> pageIndex)
{
    try {
        const LoadedFontBytes selected =
            co_await loadSelectedFontBytes(request.fontSources, request.recipe.fontPath, request.text);
        std::optional<FontCoverage> coverage;
        if (selected.bytes)
            coverage = loadFontCoverage(*selected.bytes);
        const LoadedFontBytes fallback =
            co_await findFallbackFontForText(request.fontSources, coverage, request.recipe.fontPath, request.text);

        // The viewer's page goes through a cache of its own so that the file is read once per request.
        std::optional<PdfInputCache> cache;
        if (pageIndex)
            cache.emplace();

        StampPdfOptions options;
        options.primaryFontBytes = selected.bytes;
        options.fallbackFontBytes = fallback.bytes;
        options.primaryCoverage = coverage;
        options.pageIndex = pageIndex;
        options.firstPageOnly = !pageIndex.has_value();
        const QByteArray stamped =
            co_await stampPdf(engine, cache ? &*cache : nullptr, path, previewStampSettings(request.recipe), isCancelled,
                              request.sourcePassword, request.text, std::move(options));
        const PreviewImage image = co_await renderPreviewPage(stamped, isCancelled);
        co_return PreviewResult{image.pngBytes, double(image.width) / double(image.height), std::nullopt};
    } catch (...) {
        co_return PreviewResult{std::nullopt, 0, errorTextForm(std::current_exception())};
    }
}

QCoro::Task<PreviewResult> renderViewerPage(PdfStampEngine engine, PreviewStampRequest request, QString path,
                                            int pageIndex, CancellationCheck isCancelled)
{
    co_return co_await runPreviewStamp(engine, std::move(request), std::move(path), std::move(isCancelled), pageIndex);
}

QCoro::Task<int> countPdfPages(PdfStampEngine engine, QString path, std::optional<QString> password)
{
    PdfEngineClient& client = engine.engineClient();
    PdfInputCache cache;
    const std::shared_ptr<DataSource> source = co_await readThroughInputCache(cache, path);
    const EngineDocumentPtr document = co_await openDocumentWithTypedPasswordErrors(client, source, password);
    const int pages = document->pageCount;
    co_await disposeDocumentOnExit(client, document, nullptr);
    co_return pages;
}

} // namespace dorvalink::engine
