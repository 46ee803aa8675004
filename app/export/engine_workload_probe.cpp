/*
 * Supplies the export's workload check with measurements from the stamping engine. One callback
 * opens a document, copies out the size and rotation of each page and disposes of the document
 * again; the other is the rasterizer's own memory estimate.
 */
#include "export/engine_workload_probe.h"

#include "engine/run/engine_handles.h"
#include "engine/run/page_rasterizer.h"

namespace dorvalink::exporting {

namespace {

QCoro::Task<std::vector<EnginePageSize>> enginePageSizes(engine::PdfStampEngine engine, QString sourcePath,
                                                         std::optional<QString> password)
{
    engine::PdfEngineClient& client = engine.engineClient();
    const auto source = std::make_shared<engine::FileDataSource>(sourcePath);
    QCoro::Task<engine::EngineDocumentPtr> opening =
        engine::openDocumentWithTypedPasswordErrors(client, source, std::move(password));
    const engine::EngineDocumentPtr document = co_await std::move(opening);
    std::vector<EnginePageSize> pages;
    pages.reserve(std::size_t(document->pages.size()));
    for (const engine::EnginePageInfo& page : std::as_const(document->pages))
        pages.push_back({page.width, page.height, page.rotation});
    // The sizes are already copied into the vector, so the result doesn't depend on the document.
    // Disposal is awaited, so the caller gets the pages only after it has finished.
    QCoro::Task<void> disposing = engine::disposeDocumentOnExit(client, document, nullptr);
    co_await std::move(disposing);
    co_return pages;
}

} // namespace

ExportWorkloadProbe engineWorkloadProbe(engine::PdfStampEngine engine)
{
    ExportWorkloadProbe probe;
    // The engine is captured by value, so the probe can outlive this function's argument. The
    // coroutine also takes its parameters by value and keeps them in its own frame while
    // suspended.
    probe.enginePages = [engine](QString sourcePath, std::optional<QString> password) {
        return enginePageSizes(engine, std::move(sourcePath), std::move(password));
    };
    probe.renderMemoryEstimate = engine::renderMemoryEstimate;
    return probe;
}

} // namespace dorvalink::exporting
