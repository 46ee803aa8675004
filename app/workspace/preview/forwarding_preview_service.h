#pragma once

// A preview service that hands every call to another one: the base of wrappers that watch or hold some
// calls (the benchmark's counter, the screenshot program's held previews).

#include "workspace/preview/preview_service.h"

namespace dorvalink::workspace {

class ForwardingPreviewService : public PreviewService {
public:
    explicit ForwardingPreviewService(std::shared_ptr<PreviewService> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<engine::PreviewResult> stampFirstPage(engine::PreviewStampRequest request, QString path,
                                                      engine::CancellationCheck isCancelled,
                                                      engine::EngineCancelGroupPtr engineCancel) override;
    QCoro::Task<engine::PreviewResult> renderViewerPage(engine::PreviewStampRequest request, QString path,
                                                        int pageIndex, engine::CancellationCheck isCancelled,
                                                        engine::EngineCancelGroupPtr engineCancel,
                                                        engine::ViewerSourceKeeperPtr viewerSource) override;
    QCoro::Task<int> countPdfPages(QString path, std::optional<QString> password) override;

private:
    std::shared_ptr<PreviewService> m_inner;
};

} // namespace dorvalink::workspace
