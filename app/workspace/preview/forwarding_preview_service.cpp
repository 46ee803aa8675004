/*
 * Passes preview calls on to the wrapped service unchanged, so a subclass needs to override only
 * the calls it cares about. The methods are not coroutines themselves: each returns the inner
 * service's task directly, adding no step of its own between caller and result. m_inner is used
 * without a check and must not be null.
 */
#include "workspace/preview/forwarding_preview_service.h"

namespace dorvalink::workspace {

QCoro::Task<engine::PreviewResult> ForwardingPreviewService::stampFirstPage(engine::PreviewStampRequest request,
                                                                            QString path,
                                                                            engine::CancellationCheck isCancelled,
                                                                            engine::EngineCancelGroupPtr engineCancel)
{
    // The parameters are taken by value and moved on, so the inner service receives its own
    // objects rather than references into this call.
    return m_inner->stampFirstPage(std::move(request), std::move(path), std::move(isCancelled), std::move(engineCancel));
}

QCoro::Task<engine::PreviewResult> ForwardingPreviewService::renderViewerPage(engine::PreviewStampRequest request,
                                                                              QString path, int pageIndex,
                                                                              engine::CancellationCheck isCancelled,
                                                                              engine::EngineCancelGroupPtr engineCancel,
                                                                              engine::ViewerSourceKeeperPtr viewerSource)
{
    // pageIndex is a plain int, so it is passed as it is.
    return m_inner->renderViewerPage(std::move(request), std::move(path), pageIndex, std::move(isCancelled),
                                     std::move(engineCancel), std::move(viewerSource));
}

QCoro::Task<int> ForwardingPreviewService::countPdfPages(QString path, std::optional<QString> password)
{
    return m_inner->countPdfPages(std::move(path), std::move(password));
}

} // namespace dorvalink::workspace
