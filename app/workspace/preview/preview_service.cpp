/*
 * Passes the calls of the preview service on to the engine's functions, each time with the one
 * engine value stored at construction. The adapter keeps nothing between calls and handles no
 * errors, so results and failures reach the awaiting code just as the engine's tasks deliver them.
 */
#include "workspace/preview/preview_service.h"

namespace dorvalink::workspace {

namespace {

class EnginePreviewService final : public PreviewService {
public:
    explicit EnginePreviewService(engine::PdfStampEngine engine) : m_engine(engine) {}

    QCoro::Task<engine::PreviewResult> stampFirstPage(engine::PreviewStampRequest request, QString path,
                                                      engine::CancellationCheck isCancelled,
                                                      engine::EngineCancelGroupPtr engineCancel) override
    {
        // A plain function, not a coroutine: the arguments are moved into the engine call and its
        // task is returned unchanged. The other two methods work the same way.
        return engine::runPreviewStamp(m_engine, std::move(request), std::move(path), std::move(isCancelled),
                                       std::nullopt, std::move(engineCancel));
    }

    QCoro::Task<engine::PreviewResult> renderViewerPage(engine::PreviewStampRequest request, QString path,
                                                        int pageIndex, engine::CancellationCheck isCancelled,
                                                        engine::EngineCancelGroupPtr engineCancel,
                                                        engine::ViewerSourceKeeperPtr viewerSource) override
    {
        return engine::renderViewerPage(m_engine, std::move(request), std::move(path), pageIndex,
                                        std::move(isCancelled), std::move(engineCancel), std::move(viewerSource));
    }

    QCoro::Task<int> countPdfPages(QString path, std::optional<QString> password) override
    {
        return engine::countPdfPages(m_engine, std::move(path), std::move(password));
    }

private:
    // Set once, so that previews, viewer pages and page counts go through the same engine value.
    engine::PdfStampEngine m_engine;
};

} // namespace

std::shared_ptr<PreviewService> makeEnginePreviewService(engine::PdfStampEngine engine)
{
    return std::make_shared<EnginePreviewService>(engine);
}

} // namespace dorvalink::workspace
