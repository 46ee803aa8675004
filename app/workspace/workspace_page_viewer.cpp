// The page viewer's side of the screen: the callbacks its viewer reaches the engine through, its revision,
// closing it and stepping to the neighbouring PDFs.

#include "common/errors.h"
#include "engine/engine_cancel_group.h"
#include "engine/run/viewer_source_keeper.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/preview/page_count_memo.h"
#include "workspace/preview/page_viewer_controller.h"
#include "workspace/preview/preview_cache_key.h"
#include "workspace/workspace_screen_state.h"

#include <QTimer>

namespace dorvalink::workspace {
namespace {

// How often a page render asks whether the viewer still wants it, to stop its engine job at once.
constexpr int kViewerCancelPollMs = 50;

} // namespace

QString WorkspaceScreenState::pageViewerRevisionKey(const QString& path) const
{
    return previewCacheKey(path) + QStringLiteral("-") + QString::number(m_previewScheduler->changeCount());
}

PageViewerCallbacks WorkspaceScreenState::pageViewerCallbacks(const QString& path)
{
    // Each callback makes its own guard: g++ 12 at -O2 takes copies of one shared guard for a use after free.
    PageViewerCallbacks callbacks;
    callbacks.revisionKeyOf = [guard = self(), path] { return guard ? guard->pageViewerRevisionKey(path) : QString(); };
    callbacks.loadPageCount = [guard = self(), path, memo = m_pageCounts]() -> QCoro::Task<int> {
        if (!guard)
            throw StateError(QStringLiteral("The workspace screen is gone"));
        const std::optional<QString> password = guard->document().sources().passwordOf(path);
        std::function<QCoro::Task<int>()> count = [service = guard->previewService(), path, password] {
            return service->countPdfPages(path, password);
        };
        QCoro::Task<int> counting = memo->pageCount(path, password, std::move(count));
        co_return co_await std::move(counting);
    };
    // The viewer's pages are written out of one parse of the source, kept while the viewer (and with it
    // these callbacks) lives.
    callbacks.renderPage = [guard = self(), path, keeper = std::make_shared<engine::ViewerSourceKeeper>()](
                               int page, ViewerCancelCheck isCancelled) -> QCoro::Task<ViewerPageResult> {
        if (!guard)
            co_return ViewerPageResult{std::nullopt, std::nullopt, QStringLiteral("The workspace screen is gone"), {}};
        // The engine job stops where it is once the viewer no longer wants this page.
        const auto engineCancel = std::make_shared<engine::EngineCancelGroup>();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [isCancelled, engineCancel] {
            if (isCancelled())
                engineCancel->cancel();
        });
        poll.start(kViewerCancelPollMs);
        const std::shared_ptr<PreviewService> service = guard->previewService();
        QCoro::Task<engine::PreviewResult> rendering =
            service->renderViewerPage(guard->previewStampRequest(path), path, page, isCancelled, engineCancel, keeper);
        const engine::PreviewResult result = co_await std::move(rendering);
        std::optional<double> ratio;
        if (result.pngBytes && result.aspectRatio > 0)
            ratio = result.aspectRatio;
        ViewerPageResult viewerResult{result.pngBytes, ratio, result.errorText, {}};
        // The run's font notices count only for a page the viewer keeps.
        viewerResult.onKept = [guard, notices = result.fontNotices] {
            if (guard && guard->isMounted()) {
                for (const engine::FontNoticeUpdate& notice : notices)
                    guard->applyFontNotice(notice);
            }
        };
        co_return viewerResult;
    };
    callbacks.onPageChanged = [guard = self(), path](int page) {
        if (guard)
            guard->m_previewView->setViewerPage(path, page);
    };
    callbacks.lane = m_previewScheduler->viewerLane();
    return callbacks;
}

void WorkspaceScreenState::closePageViewer()
{
    if (!m_previewView->isViewerOpen())
        return;
    // The pointer is over the grid now: no neighbour's button waits for the next viewer.
    rebuild(WorkspaceConcern::preview, [this] {
        m_previewView->setExpandedPath(std::nullopt);
        m_previewView->setHoverSide(0);
    });
    m_previewScheduler->refresh();
}

void WorkspaceScreenState::showNeighbourInPageViewer(int direction)
{
    const std::optional<QString> neighbour = m_previewView->neighbourOfExpanded(direction);
    if (!neighbour)
        return;
    rebuild(WorkspaceConcern::preview, [&] { m_previewView->setExpandedPath(neighbour); });
    m_sourcePdfs->select(*neighbour);
    m_previewScheduler->refresh();
}

} // namespace dorvalink::workspace
