// The page viewer's side of the screen: the callbacks its viewer reaches the engine through, its revision,
// closing it and stepping to the neighbouring PDFs.

#include "common/errors.h"
#include "platform/file_stamp.h"
#include "workspace/preview/preview_cache_key.h"
#include "workspace/sources/source_pdf_check.h"
#include "workspace/workspace_screen_state.h"

namespace dorvalink::workspace {

QString WorkspaceScreenState::pageViewerRevisionKey(const QString& path) const
{
    const std::optional<platform::FileStamp> stamp = platform::readFileStamp(path);
    const QString version = stamp ? QStringLiteral("%1,%2").arg(stamp->size).arg(stamp->modifiedMicros)
                                  : QStringLiteral("unreadable");
    return previewKeyPathPrefix(path) + version + QStringLiteral("]-") + QString::number(previewRequestCounter);
}

PageViewerCallbacks WorkspaceScreenState::pageViewerCallbacks(const QString& path)
{
    const QPointer<WorkspaceScreenState> guard = self();
    PageViewerCallbacks callbacks;
    callbacks.revisionKeyOf = [guard, path] { return guard ? guard->pageViewerRevisionKey(path) : QString(); };
    callbacks.loadPageCount = [guard, path, memo = m_pageCounts, engine = stampEngine]() -> QCoro::Task<int> {
        if (!guard)
            throw StateError(QStringLiteral("The workspace screen is gone"));
        std::optional<QString> password;
        if (guard->sourcePdfPasswords.contains(path))
            password = guard->sourcePdfPasswords.value(path);
        std::function<QCoro::Task<int>()> count = [engine, path, password] {
            return engine::countPdfPages(engine, path, password);
        };
        QCoro::Task<int> counting = memo->pageCount(path, password, std::move(count));
        co_return co_await std::move(counting);
    };
    callbacks.renderPage = [guard, path, engine = stampEngine](int page,
                                                               ViewerCancelCheck isCancelled) -> QCoro::Task<ViewerPageResult> {
        if (!guard)
            co_return ViewerPageResult{std::nullopt, std::nullopt, QStringLiteral("The workspace screen is gone")};
        // The font caches the run reads through stay alive with this frame.
        const auto coverageCache = guard->fontCoverageCache;
        const auto bytesCache = guard->fontBytesCache;
        engine::PreviewStampRequest request;
        request.text = guard->editorTextController.text();
        request.recipe = guard->buildWatermarkSettings();
        if (guard->sourcePdfPasswords.contains(path))
            request.sourcePassword = guard->sourcePdfPasswords.value(path);
        request.fontSources = guard->fontFallbackSources();
        QCoro::Task<engine::PreviewResult> rendering =
            engine::renderViewerPage(engine, std::move(request), path, page, std::move(isCancelled));
        const engine::PreviewResult result = co_await std::move(rendering);
        std::optional<double> ratio;
        if (result.pngBytes && result.aspectRatio > 0)
            ratio = result.aspectRatio;
        co_return ViewerPageResult{result.pngBytes, ratio, result.errorText};
    };
    callbacks.onPageChanged = [guard, path](int page) {
        if (guard)
            guard->viewerPageByPath.insert(path, page);
    };
    return callbacks;
}

QString WorkspaceScreenState::expandedPdfFileName() const
{
    return expandedPdfPath ? lastPathSegment(*expandedPdfPath) : QString();
}

void WorkspaceScreenState::closePageViewer()
{
    if (!expandedPdfPath)
        return;
    // The pointer is over the grid now: no neighbour's button waits for the next viewer.
    rebuild(WorkspaceConcern::preview, [this] {
        expandedPdfPath.reset();
        viewerHoverSide = 0;
    });
    refreshPreviewIfIdle();
}

std::optional<QString> WorkspaceScreenState::neighbourOfExpandedPdf(int direction) const
{
    if (!expandedPdfPath)
        return std::nullopt;
    const qsizetype index = sourcePdfPaths.indexOf(*expandedPdfPath);
    const qsizetype neighbour = index + direction;
    if (index < 0 || neighbour < 0 || neighbour >= sourcePdfPaths.size())
        return std::nullopt;
    return sourcePdfPaths.at(neighbour);
}

void WorkspaceScreenState::showNeighbourInPageViewer(int direction)
{
    const std::optional<QString> neighbour = neighbourOfExpandedPdf(direction);
    if (!neighbour)
        return;
    rebuild(WorkspaceConcern::sources | WorkspaceConcern::preview, [&] {
        selectedPdfPath = neighbour;
        expandedPdfPath = neighbour;
    });
    refreshPreviewIfIdle();
}

void WorkspaceScreenState::setViewerHoverSide(int side)
{
    if (viewerHoverSide == side)
        return;
    rebuild(WorkspaceConcern::preview, [&] { viewerHoverSide = side; });
}

} // namespace dorvalink::workspace
