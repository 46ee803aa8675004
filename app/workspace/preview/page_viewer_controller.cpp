/*
 * Drives the page viewer: it learns the page count, renders pages through the shared lane, and
 * keeps a small cache of decoded pictures. reloadPages() starts over for a new revision and ends
 * in loadPage(), which shows a cached page or sends makePage() and renderAndShow() through the
 * lane. Each load takes a new turn, and work that resumes after a wait goes on only if the
 * controller still exists and its turn is the current one. Listeners learn of new state through
 * changed().
 */
#include "workspace/preview/page_viewer_controller.h"

#include "common/errors.h"
#include "common/worker_task.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace dorvalink::workspace {

// An error outranks loading, and loading outranks the final text. While loading, a shown page of
// the current revision means a page turn; one of an older revision is labelled as a previous
// result.
QString viewerStatusText(const ViewerStatusInputs& inputs)
{
    // Reads the index without a check, so it may be called only where a page is shown; index 4
    // reads as "5".
    const auto shownNumber = [&] { return QString::number(*inputs.shownPageIndex + 1); };
    if (inputs.hasError) {
        return inputs.shownPageIndex ? QStringLiteral("이전 결과 · %1페이지 · 갱신 실패").arg(shownNumber())
                                     : QStringLiteral("페이지를 열지 못했습니다.");
    }
    if (!inputs.isLoading)
        return QStringLiteral("선택한 페이지 · 최종 결과");
    if (!inputs.shownPageIndex)
        return QStringLiteral("불러오는 중…");
    if (inputs.shownIsCurrentRevision)
        return QStringLiteral("%1페이지 표시 · %2페이지 갱신 중…").arg(shownNumber(), QString::number(inputs.currentPage + 1));
    return QStringLiteral("이전 결과 · %1페이지 · 갱신 중…").arg(shownNumber());
}

// Seven pixels a digit plus 16, for three to seven digits: 12 pages count as three digits and give
// 37, 12345 pages give 51.
int pageNumberFieldWidth(int pageCount)
{
    const int digits = int(QString::number(std::max(pageCount, 0)).size());
    return std::clamp(digits, 3, 7) * 7 + 16;
}

PageViewerController::PageViewerController(PageViewerCallbacks callbacks, int initialPage, QObject* parent)
    : QObject(parent), m_callbacks(std::make_shared<const PageViewerCallbacks>(std::move(callbacks)))
{
    // QCoro tasks start at once, so the first turn is already taken when the constructor returns.
    startDetached(openDocument(initialPage));
}

PageViewerController::~PageViewerController()
{
    // Withdrawing the turn makes queued or running work stale; coroutines still waiting hold their
    // own reference to the callbacks.
    m_callbacks->lane->withdraw(m_turn);
    m_cache.clear();
    m_shownPage.reset();
}

QString PageViewerController::statusText() const
{
    return viewerStatusText({m_errorText.has_value(), m_isLoading, m_shownPageIndex, isShownPageCurrent(), m_currentPage});
}

std::vector<int> PageViewerController::cachedPages() const
{
    std::vector<int> pages;
    for (const CachedPage& entry : m_cache)
        pages.push_back(entry.page);
    return pages;
}

void PageViewerController::setPageNumberText(const QString& text)
{
    m_pageNumberText = text;
}

// Page numbers are typed from 1 and kept from 0, so " 3 " loads index 2. Text that is no number or
// out of range is replaced by the current page's number.
void PageViewerController::submitPageNumber()
{
    bool isNumber = false;
    const int number = m_pageNumberText.trimmed().toInt(&isNumber);
    if (isNumber && number >= 1 && number <= m_pageCount) {
        loadPage(number - 1);
        return;
    }
    m_pageNumberText = QString::number(m_currentPage + 1);
    Q_EMIT changed();
}

void PageViewerController::checkRevision()
{
    // reloadPages() stores the new key before its first wait, so repeated checks during a reload
    // do not start another.
    if (m_callbacks->revisionKeyOf() != m_revisionKey)
        startDetached(reloadPages(std::nullopt));
}

void PageViewerController::loadPage(int page)
{
    if (page < 0 || page >= m_pageCount)
        return;
    // The page count and cache belong to the old revision, so the whole document is reloaded, with
    // this page as the goal.
    if (m_callbacks->revisionKeyOf() != m_revisionKey) {
        startDetached(reloadPages(page));
        return;
    }
    // A cached page takes a turn too; otherwise a slower render asked for earlier could replace
    // it.
    const PreviewLane::Turn turn = takeTurn();
    std::optional<CachedPage> cached = takeCached(page);
    m_currentPage = page;
    m_pageNumberText = QString::number(page + 1);
    m_errorText.reset();
    if (cached) {
        m_shownPage = cached->picture;
        m_shownPageIndex = page;
        m_shownRevision = m_revisionKey;
    }
    m_isLoading = !cached;
    Q_EMIT changed();
    const QPointer<PageViewerController> self(this);
    if (m_callbacks->onPageChanged)
        m_callbacks->onPageChanged(page);
    // The callback may destroy this controller, after which no member may be touched.
    if (!self)
        return;
    // Putting the entry back places it at the newest end, so the cache drops the least recently
    // used page first.
    if (cached)
        storeInCache(std::move(*cached));
    else
        startDetached(makePage(page, turn));
}

QCoro::Task<void> PageViewerController::openDocument(int initialPage)
{
    // The field keeps "1" until the count is known; the page asked for is remembered for the first load.
    m_currentPage = std::max(initialPage, 0);
    QCoro::Task<void> opening = reloadPages(std::nullopt);
    co_await std::move(opening);
}

// Starts over for the current revision, on `page` or, without one, on the current page. The
// picture shown so far stays up until a new one arrives.
QCoro::Task<void> PageViewerController::reloadPages(std::optional<int> page)
{
    const QPointer<PageViewerController> self(this);
    const std::shared_ptr<const PageViewerCallbacks> callbacks = m_callbacks;
    const PreviewLane::Turn turn = takeTurn();
    if (page) {
        m_currentPage = *page;
        m_pageNumberText = QString::number(*page + 1);
    }
    m_revisionKey = callbacks->revisionKeyOf();
    m_cache.clear();
    m_cacheBytes = 0;
    m_isLoading = true;
    m_isOpening = true;
    m_errorText.reset();
    Q_EMIT changed();

    std::optional<QString> failure;
    try {
        QCoro::Task<int> counting = callbacks->loadPageCount();
        const int count = co_await std::move(counting);
        // A newer turn owns the state by now, so a late count is dropped without a signal.
        if (!self || !isCurrent(turn))
            co_return;
        if (count >= 1) {
            m_pageCount = count;
            m_isOpening = false;
            Q_EMIT changed();
            // The document may have become shorter: index 9 with 5 pages becomes 4. loadPage()
            // also compares the revision again, which catches a change made during the count.
            if (self)
                loadPage(std::clamp(m_currentPage, 0, count - 1));
            co_return;
        }
        failure = QStringLiteral("PDF has no pages");
    } catch (...) {
        failure = errorTextForm(std::current_exception());
    }
    if (!self || !isCurrent(turn))
        co_return;
    m_isOpening = false;
    fail(*failure);
}

QCoro::Task<void> PageViewerController::makePage(int page, PreviewLane::Turn turn)
{
    // The lane runs the job only while `turn` is the newest, so the viewer is still there then.
    std::function<QCoro::Task<void>()> job = [self = QPointer<PageViewerController>(this), page, turn] {
        return self->renderAndShow(page, turn);
    };
    // The local reference keeps the lane alive while this waits, even if the controller goes.
    const std::shared_ptr<PreviewLane> lane = m_callbacks->lane;
    QCoro::Task<void> queued = lane->runInTurn(turn, std::move(job));
    co_await std::move(queued);
}

// Renders and decodes one page, then shows it or reports the failure. Both waits and the onKept
// call can outlast the controller or its turn, so stillWanted() is asked again after each.
QCoro::Task<void> PageViewerController::renderAndShow(int page, PreviewLane::Turn turn)
{
    const QPointer<PageViewerController> self(this);
    const std::shared_ptr<const PageViewerCallbacks> callbacks = m_callbacks;
    // `self` is tested first, because isCurrent() may be called only on a living controller.
    const auto stillWanted = [&] { return self && isCurrent(turn); };
    std::optional<QString> failure;
    std::function<void()> onKept;
    try {
        QCoro::Task<ViewerPageResult> rendering = callbacks->renderPage(page, callbacks->lane->cancelCheckFor(turn));
        ViewerPageResult result = co_await std::move(rendering);
        if (!stillWanted())
            co_return;
        // The picture is of an older revision; loadPage() sees the changed key and reloads.
        if (callbacks->revisionKeyOf() != m_revisionKey) {
            loadPage(m_currentPage);
            co_return;
        }
        // Kept aside because it has to run for an accepted result whether or not that gives a
        // picture; superseded results skip it.
        onKept = std::move(result.onKept);
        if (result.errorText) {
            failure = result.errorText;
        } else if (!result.pngBytes || result.pngBytes->isEmpty()) {
            failure = QStringLiteral("No preview bitmap");
        } else {
            auto decode = [png = std::move(*result.pngBytes), ratio = result.aspectRatio] {
                return decodePagePicture(png, ratio);
            };
            QCoro::Task<PageDecodeOutcome> decoding = runOnWorker(std::move(decode));
            PageDecodeOutcome decoded = co_await std::move(decoding);
            if (!stillWanted())
                co_return;
            if (!decoded.picture) {
                failure = decoded.failure;
            } else {
                if (onKept)
                    onKept();
                if (!stillWanted())
                    co_return;
                // A picture over the byte limit would push out every other entry and then itself,
                // so it is shown without being cached.
                if (decoded.picture->pngLength() <= kViewerCacheByteLimit)
                    storeInCache({page, decoded.picture});
                show(page, std::move(decoded.picture));
                co_return;
            }
        }
    } catch (...) {
        failure = errorTextForm(std::current_exception());
    }
    if (!failure || !stillWanted())
        co_return;
    if (onKept)
        onKept();
    if (stillWanted())
        fail(*failure);
}

PreviewLane::Turn PageViewerController::takeTurn()
{
    m_turn = m_callbacks->lane->take();
    return m_turn;
}

std::optional<PageViewerController::CachedPage> PageViewerController::takeCached(int page)
{
    const auto found = std::find_if(m_cache.begin(), m_cache.end(), [&](const CachedPage& entry) { return entry.page == page; });
    if (found == m_cache.end())
        return std::nullopt;
    CachedPage entry = std::move(*found);
    m_cache.erase(found);
    // The byte total has to follow each entry in and out, or the limit in storeInCache() would be
    // judged wrongly.
    m_cacheBytes -= entry.picture->pngLength();
    return entry;
}

void PageViewerController::storeInCache(CachedPage entry)
{
    m_cacheBytes += entry.picture->pngLength();
    m_cache.push_back(std::move(entry));
    // The front entry is the oldest; entries go until both the page limit and the byte limit hold.
    while (!m_cache.empty() && (int(m_cache.size()) > kViewerCachedPageLimit || m_cacheBytes > kViewerCacheByteLimit)) {
        m_cacheBytes -= m_cache.front().picture->pngLength();
        m_cache.erase(m_cache.begin());
    }
}

void PageViewerController::show(int page, PagePicturePtr picture)
{
    // The picture shown before goes with this assignment unless the cache still holds it.
    m_shownPage = std::move(picture);
    m_shownPageIndex = page;
    // The key changes only in reloadPages(), which also takes a new turn, so for a current turn it
    // is still the one the page was rendered under.
    m_shownRevision = m_revisionKey;
    m_isLoading = false;
    Q_EMIT changed();
}

// Leaves the shown page alone, so the status can speak of a previous result instead of an empty
// viewer.
void PageViewerController::fail(const QString& description)
{
    m_errorText = description;
    m_isLoading = false;
    Q_EMIT changed();
}

void PageViewerController::startDetached(QCoro::Task<void> task)
{
    // The task is a parameter, not a capture: parameters live in the coroutine's frame, while
    // captures would go with the temporary lambda.
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception& error) {
            qWarning() << "page viewer:" << error.what();
        }
    }(std::move(task));
}

} // namespace dorvalink::workspace
