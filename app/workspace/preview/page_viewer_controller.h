#pragma once

// The page viewer without its display: it learns the page count, makes one page at a time through the
// callbacks it is given, decodes each picture off the UI thread and keeps the last three pages (at most
// 24 MiB of PNG) so that going back to one is instant. Every load takes a new turn in its preview lane; a
// result of an older turn is thrown away, and the cancel check handed to the renderer turns true with it. A change of
// the document's revision key (any workspace change, the file touched) makes every page again while the
// old picture stays on screen.

#include "workspace/control/preview_lane.h"
#include "workspace/preview/page_picture.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvalink::workspace {

// What one page render answers: the PNG and its width ÷ height, or the text of what went wrong.
struct ViewerPageResult {
    std::optional<QByteArray> pngBytes;
    std::optional<double> aspectRatio;
    std::optional<QString> errorText;
    // Called once the viewer keeps the result (shown, or failed under the current turn); a result
    // dropped as stale never calls it.
    std::function<void()> onKept;
};

// Asked by a long render now and then: true once its result is no longer wanted.
using ViewerCancelCheck = std::function<bool()>;

// How the viewer reaches the document. Each call may outlive the viewer: what they capture must stay valid
// on its own (copies, shared ownership or guarded pointers).
struct PageViewerCallbacks {
    // The document's current revision; a different answer means every page must be made again.
    std::function<QString()> revisionKeyOf;
    std::function<QCoro::Task<int>()> loadPageCount;
    std::function<QCoro::Task<ViewerPageResult>(int page, ViewerCancelCheck isCancelled)> renderPage;
    // Told each time a page load starts.
    std::function<void(int page)> onPageChanged;
    // Where the page loads queue, one render at a time; the viewers of one screen share the screen's.
    std::shared_ptr<PreviewLane> lane = std::make_shared<PreviewLane>();
};

// PNG bytes cached at most, and pages cached at most.
inline constexpr qsizetype kViewerCacheByteLimit = 25'165'824;
inline constexpr int kViewerCachedPageLimit = 3;

// What the footer's status line says, from the viewer's state (Korean source text, translated when shown).
struct ViewerStatusInputs {
    bool hasError = false;
    bool isLoading = false;
    std::optional<int> shownPageIndex;
    bool shownIsCurrentRevision = false;
    int currentPage = 0;
};
QString viewerStatusText(const ViewerStatusInputs& inputs);

// The page number field's width: 7 px per digit of the page count (3 to 7 digits) and 16 px of padding.
int pageNumberFieldWidth(int pageCount);

class PageViewerController : public QObject {
    Q_OBJECT

public:
    // Starts learning the page count at once; the first page shown is `initialPage`, clamped to the count.
    PageViewerController(PageViewerCallbacks callbacks, int initialPage, QObject* parent = nullptr);
    // Drops every picture; loads still running find the viewer gone and release what they made.
    ~PageViewerController() override;

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    bool isOpening() const { return m_isOpening; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const QString& pageNumberText() const { return m_pageNumberText; }
    const QString& revisionKey() const { return m_revisionKey; }
    const PagePicturePtr& shownPage() const { return m_shownPage; }
    std::optional<int> shownPageIndex() const { return m_shownPageIndex; }
    bool isShownPageCurrent() const { return m_shownPage && m_shownRevision == m_revisionKey; }
    QString statusText() const;
    // The cached pages, oldest first, and the sum of their PNG lengths.
    std::vector<int> cachedPages() const;
    qsizetype cacheBytes() const { return m_cacheBytes; }

    bool canGoToPreviousPage() const { return !m_isOpening && m_pageCount > 0 && m_currentPage > 0; }
    bool canGoToNextPage() const { return !m_isOpening && m_pageCount > 0 && m_currentPage < m_pageCount - 1; }
    bool canEditPageNumber() const { return !m_isOpening && m_pageCount >= 1; }

    void loadPage(int page);
    void goToPreviousPage() { loadPage(m_currentPage - 1); }
    void goToNextPage() { loadPage(m_currentPage + 1); }
    // The page number field's text as the user typed it (kept until submitted).
    void setPageNumberText(const QString& text);
    // Loads the typed page when it is one of the document's; otherwise the field shows the current page again.
    void submitPageNumber();
    // Called on every rebuild of the surrounding view: a new revision reloads the pages.
    void checkRevision();

Q_SIGNALS:
    void changed();

private:
    struct CachedPage {
        int page = 0;
        PagePicturePtr picture;
    };

    QCoro::Task<void> openDocument(int initialPage);
    QCoro::Task<void> reloadPages(std::optional<int> page);
    // The page's render, queued behind the one before it in the lane.
    QCoro::Task<void> makePage(int page, PreviewLane::Turn turn);
    QCoro::Task<void> renderAndShow(int page, PreviewLane::Turn turn);
    PreviewLane::Turn takeTurn();
    bool isCurrent(PreviewLane::Turn turn) const { return m_callbacks->lane->isNewest(turn); }
    std::optional<CachedPage> takeCached(int page);
    void storeInCache(CachedPage entry);
    void show(int page, PagePicturePtr picture);
    void fail(const QString& description);
    void startDetached(QCoro::Task<void> task);

    std::shared_ptr<const PageViewerCallbacks> m_callbacks;
    // The newest turn this viewer took (withdrawn when it goes).
    PreviewLane::Turn m_turn;
    std::vector<CachedPage> m_cache; // oldest first
    qsizetype m_cacheBytes = 0;
    QString m_pageNumberText = QStringLiteral("1");
    int m_currentPage = 0;
    int m_pageCount = 0;
    QString m_revisionKey;
    PagePicturePtr m_shownPage;
    std::optional<int> m_shownPageIndex;
    std::optional<QString> m_shownRevision;
    bool m_isOpening = true;
    bool m_isLoading = true;
    std::optional<QString> m_errorText;
};

} // namespace dorvalink::workspace
