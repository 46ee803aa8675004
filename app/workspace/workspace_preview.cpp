// The preview loop, what holds it, and what the grid's cells show.

#include "workspace/workspace_screen_state.h"

#include "data/library_operations.h"
#include "workspace/preview/preview_cache_key.h"
#include "workspace/preview/preview_picture.h"

#include <QLoggingCategory>

namespace dorvalink::workspace {

namespace {

Q_LOGGING_CATEGORY(previewLog, "dorvalink.preview")

// Both preview caches keep at most this many results, the oldest inserted leaving first.
constexpr int kPreviewCacheLimit = 60;

} // namespace

std::shared_ptr<PreviewService> WorkspaceScreenState::previewService() const
{
    return m_services.previewService ? m_services.previewService : makeEnginePreviewService(stampEngine);
}

engine::PreviewStampRequest WorkspaceScreenState::previewStampRequest(const QString& path) const
{
    engine::PreviewStampRequest request;
    request.text = editorTextController.text();
    request.recipe = m_document.recipe();
    if (const auto password = sourcePdfPasswords.constFind(path); password != sourcePdfPasswords.constEnd())
        request.sourcePassword = password.value();
    request.fontSources = fontFallbackSources();
    return request;
}

QString WorkspaceScreenState::previewCacheKey(const QString& path) const
{
    return previewCacheKeyOf(path, sourceFileStampOf(path), editorTextController.text(), m_document.recipe());
}

QStringList WorkspaceScreenState::visiblePreviewPaths() const
{
    if (expandedPdfPath || sourcePdfPaths.isEmpty())
        return {};
    std::optional<PreviewScrollPosition> position;
    if (previewScrollController.hasViewport())
        position = PreviewScrollPosition{previewScrollController.offset(), previewScrollController.viewportExtent()};
    const PreviewIndexRange range =
        visiblePreviewRange(position, previewRowHeight, previewColumns, int(sourcePdfPaths.size()));
    QStringList paths;
    for (int index = range.first; index < range.end; ++index) {
        if (!paths.contains(sourcePdfPaths.at(index)))
            paths.append(sourcePdfPaths.at(index));
    }
    return paths;
}

std::optional<data::WatermarkContact> WorkspaceScreenState::selectedContact() const
{
    const data::WatermarkContact* contact = data::findContactById(library, shownContactId);
    return contact ? std::optional(*contact) : std::nullopt;
}

bool WorkspaceScreenState::isTypingPaused() const
{
    return quickInputFocus.hasFocus() && isTypingPause;
}

bool WorkspaceScreenState::isShowingStalePreview(const QString& path) const
{
    return lastPreviewByPath.contains(path) && !previewCache.contains(previewCacheKey(path));
}

std::optional<engine::PreviewResult> WorkspaceScreenState::shownPreview(const QString& path) const
{
    if (const engine::PreviewResult* current = previewCache.find(previewCacheKey(path)))
        return *current;
    if (const engine::PreviewResult* last = lastPreviewByPath.find(path))
        return *last;
    return std::nullopt;
}

void WorkspaceScreenState::refreshPreviewIfIdle()
{
    if (!m_mounted || m_exportController->isRunning() || isQuitting || isPreviewRunning || isTypingPaused() ||
        previewDebounceTimer.isActive())
        return;
    // Runs on its own; the loop ends itself and catches its own failure.
    QCoro::Task<void> loop = runPreviewLoop();
    Q_UNUSED(loop);
}

void WorkspaceScreenState::cancelPreviewInFlight()
{
    if (m_previewCancel)
        m_previewCancel->cancel();
    m_previewCancel.reset();
}

QCoro::Task<void> WorkspaceScreenState::runPreviewLoop()
{
    const QPointer<WorkspaceScreenState> state = self();
    isPreviewRunning = true;
    // Each key is made at most once per run: with more cells in view than the cache holds, a kept result
    // pushes another visible one out, and making that again would go round for ever.
    QSet<QString> keptKeys;
    bool failed = false;
    try {
        QCoro::Task<void> steps = runPreviewSteps(keptKeys);
        co_await std::move(steps);
    } catch (const std::exception& error) {
        failed = true;
        qCWarning(previewLog, "The preview loop stopped: %s", error.what());
    } catch (...) {
        failed = true;
        qCWarning(previewLog, "The preview loop stopped on an unknown failure");
    }
    if (!state)
        co_return;
    isPreviewRunning = false;
    // A failure waits for the next trigger, so a fault that repeats cannot spin.
    if (failed || !m_mounted || isTypingPaused() || previewDebounceTimer.isActive())
        co_return;
    if (hasPreviewWork(keptKeys))
        refreshPreviewIfIdle();
}

QCoro::Task<void> WorkspaceScreenState::runPreviewSteps(QSet<QString>& keptKeys)
{
    const QPointer<WorkspaceScreenState> state = self();
    while (mounted(state) && !m_exportController->isRunning() && !isQuitting) {
        if (isTypingPaused() || previewDebounceTimer.isActive())
            co_return;
        const std::optional<QString> path = nextPreviewPath(keptKeys);
        if (!path || editorTextController.text().trimmed().isEmpty() || !selectedContact())
            co_return;

        const int requestCounter = previewRequestCounter;
        const QString key = previewCacheKey(*path);
        const auto engineCancel = std::make_shared<engine::EngineCancelGroup>();
        m_previewCancel = engineCancel;
        const engine::CancellationCheck isCancelled = [state, requestCounter] {
            return !mounted(state) || state->exportController().isRunning() || state->isQuitting ||
                   state->previewRequestCounter != requestCounter;
        };
        const std::shared_ptr<PreviewService> service = previewService();
        QCoro::Task<engine::PreviewResult> stamping =
            service->stampFirstPage(previewStampRequest(*path), *path, isCancelled, engineCancel);
        engine::PreviewResult result = co_await std::move(stamping);
        if (!mounted(state))
            co_return;
        if (m_previewCancel == engineCancel)
            m_previewCancel.reset();
        if (!isPreviewStillWanted(*path, key, requestCounter))
            continue;
        QCoro::Task<engine::PreviewResult> decoding = withDecodedPicture(std::move(result));
        const engine::PreviewResult decoded = co_await std::move(decoding);
        if (!mounted(state))
            co_return;
        if (!isPreviewStillWanted(*path, key, requestCounter))
            continue;
        keepPreviewResult(*path, key, decoded);
        keptKeys.insert(key);
    }
}

std::optional<QString> WorkspaceScreenState::nextPreviewPath(const QSet<QString>& keptKeys) const
{
    for (const QString& path : visiblePreviewPaths()) {
        if (!sourcePdfPaths.contains(path))
            continue;
        const QString key = previewCacheKey(path);
        if (!previewCache.contains(key) && !keptKeys.contains(key))
            return path;
    }
    return std::nullopt;
}

bool WorkspaceScreenState::hasPreviewWork(const QSet<QString>& keptKeys) const
{
    return nextPreviewPath(keptKeys) && !editorTextController.text().trimmed().isEmpty() && selectedContact();
}

bool WorkspaceScreenState::isPreviewStillWanted(const QString& path, const QString& key, int requestCounter) const
{
    return m_mounted && !m_exportController->isRunning() && !isQuitting && previewRequestCounter == requestCounter &&
           sourcePdfPaths.contains(path) && previewCacheKey(path) == key;
}

void WorkspaceScreenState::keepPreviewResult(const QString& path, const QString& key,
                                             const engine::PreviewResult& result)
{
    if (previewCache.size() >= kPreviewCacheLimit && !previewCache.contains(key))
        previewCache.removeOldest();
    previewCache.insert(key, result);
    if (!result.errorText)
        lastPreviewByPath.insert(path, result);
    lastPreviewByPath.removeIf([this](const QString& listed) { return !sourcePdfPaths.contains(listed); });
    while (lastPreviewByPath.size() > kPreviewCacheLimit)
        lastPreviewByPath.removeOldest();
    for (const engine::FontNoticeUpdate& notice : result.fontNotices)
        applyFontNotice(notice);
    ++previewGeneration;
    rebuild(WorkspaceConcern::preview);
}

} // namespace dorvalink::workspace
