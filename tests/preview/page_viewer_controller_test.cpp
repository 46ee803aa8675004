// The page viewer without a display, against a fake document whose page count and renders the test
// answers when it likes: opening, paging, the three-page cache, revisions, stale results and failures.
#include "common/async.h"
#include "workspace/preview/page_viewer_controller.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace dorvalink;
using namespace dorvalink::workspace;

namespace {

// A small PNG per page, its width telling the page (page + 1 pixels), so a shown picture names its page.
QByteArray pagePng(int page, int height = 4)
{
    QImage image(page + 1, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int shownPageByPicture(const PageViewerController& viewer)
{
    return viewer.shownPage() ? viewer.shownPage()->image().width() - 1 : -1;
}

// A document the viewer reaches only through its callbacks. Renders answer at once, or are held until the
// test releases them; the test sees each one's page and cancel check.
struct FakeDocument {
    struct Render {
        int page = 0;
        ViewerCancelCheck isCancelled;
        SharedPromise<ViewerPageResult> answer;
    };

    int pages = 10;
    QString revision = QStringLiteral("r1");
    bool holdCount = false;
    bool holdRenders = false;
    std::optional<QString> countFailure;
    std::function<ViewerPageResult(int)> resultFor = [](int page) {
        return ViewerPageResult{pagePng(page), 0.7, std::nullopt};
    };

    int countCalls = 0;
    SharedPromise<int> heldCount;
    std::vector<int> renderedPages;
    std::vector<std::shared_ptr<Render>> heldRenders;
    int rendersRunning = 0;
    int mostRendersAtOnce = 0;
    std::vector<int> pagesAnnounced;

    void releaseRender(std::size_t index) { heldRenders.at(index)->answer.resolve(resultFor(heldRenders.at(index)->page)); }
};

PageViewerCallbacks callbacksFor(const std::shared_ptr<FakeDocument>& document)
{
    PageViewerCallbacks callbacks;
    callbacks.revisionKeyOf = [document] { return document->revision; };
    callbacks.loadPageCount = [document]() -> QCoro::Task<int> {
        ++document->countCalls;
        if (document->holdCount) {
            const SharedPromise<int> held = document->heldCount;
            co_return co_await held;
        }
        co_await yieldToEventLoop();
        if (document->countFailure)
            throw std::runtime_error(document->countFailure->toStdString());
        co_return int(document->pages);
    };
    callbacks.renderPage = [document](int page, ViewerCancelCheck isCancelled) -> QCoro::Task<ViewerPageResult> {
        document->renderedPages.push_back(page);
        document->mostRendersAtOnce = std::max(document->mostRendersAtOnce, ++document->rendersRunning);
        ViewerPageResult result;
        if (document->holdRenders) {
            auto render = std::make_shared<FakeDocument::Render>(FakeDocument::Render{page, isCancelled, {}});
            document->heldRenders.push_back(render);
            result = co_await render->answer;
        } else {
            co_await yieldToEventLoop();
            result = document->resultFor(page);
        }
        --document->rendersRunning;
        co_return result;
    };
    callbacks.onPageChanged = [document](int page) { document->pagesAnnounced.push_back(page); };
    return callbacks;
}

bool settles(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 10'000);
}

class PageViewer : public ::testing::Test {
protected:
    void open(int initialPage = 0)
    {
        viewer = std::make_unique<PageViewerController>(callbacksFor(document), initialPage);
    }
    // Shows `page` and waits until its picture is on screen.
    void showPage(int page)
    {
        viewer->loadPage(page);
        ASSERT_TRUE(settles([&] { return !viewer->isLoading() && viewer->shownPageIndex() == page; })) << page;
    }
    bool settlesOn(int page)
    {
        return settles([&] { return !viewer->isLoading() && viewer->shownPageIndex() == page; });
    }

    std::shared_ptr<FakeDocument> document = std::make_shared<FakeDocument>();
    std::unique_ptr<PageViewerController> viewer;
};

TEST(PageViewerTexts, StatusLineFollowsErrorLoadingAndTheShownPagesRevision)
{
    struct Case {
        ViewerStatusInputs inputs;
        QString text;
    };
    const std::vector<Case> cases = {
        {{false, false, 2, true, 2}, QStringLiteral("선택한 페이지 · 최종 결과")},
        {{false, true, std::nullopt, false, 0}, QStringLiteral("불러오는 중…")},
        {{false, true, 2, true, 5}, QStringLiteral("3페이지 표시 · 6페이지 갱신 중…")},
        {{false, true, 4, false, 4}, QStringLiteral("이전 결과 · 5페이지 · 갱신 중…")},
        {{true, false, std::nullopt, false, 0}, QStringLiteral("페이지를 열지 못했습니다.")},
        {{true, false, 0, true, 3}, QStringLiteral("이전 결과 · 1페이지 · 갱신 실패")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewerStatusText(c.inputs), c.text);
}

TEST(PageViewerTexts, PageNumberFieldGrowsWithTheDigitsOfTheCountBetweenThreeAndSeven)
{
    const std::vector<std::pair<int, int>> widths = {{0, 37}, {9, 37}, {999, 37}, {1000, 44}, {12345, 51},
                                                     {9'999'999, 65}, {123'456'789, 65}};
    for (const auto& [count, width] : widths)
        EXPECT_EQ(pageNumberFieldWidth(count), width) << count;
}

TEST_F(PageViewer, OpensDisabledUntilTheCountIsKnownThenShowsTheRememberedPageClamped)
{
    for (const auto& [remembered, expected] : std::vector<std::pair<int, int>>{{0, 0}, {7, 7}, {42, 9}}) {
        document = std::make_shared<FakeDocument>();
        document->holdCount = true;
        open(remembered);
        EXPECT_TRUE(viewer->isOpening());
        EXPECT_TRUE(viewer->isLoading());
        EXPECT_EQ(viewer->pageNumberText(), QStringLiteral("1"));
        EXPECT_EQ(viewer->statusText(), QStringLiteral("불러오는 중…"));
        EXPECT_FALSE(viewer->canGoToPreviousPage() || viewer->canGoToNextPage() || viewer->canEditPageNumber());

        document->heldCount.resolve(10);
        ASSERT_TRUE(settlesOn(expected)) << remembered;
        EXPECT_EQ(viewer->pageCount(), 10);
        EXPECT_EQ(shownPageByPicture(*viewer), expected);
        EXPECT_EQ(viewer->pageNumberText(), QString::number(expected + 1));
        EXPECT_EQ(viewer->statusText(), QStringLiteral("선택한 페이지 · 최종 결과"));
        EXPECT_EQ(document->pagesAnnounced, std::vector<int>{expected});
        EXPECT_EQ(viewer->canGoToPreviousPage(), expected > 0);
        EXPECT_EQ(viewer->canGoToNextPage(), expected < 9);
    }
}

TEST_F(PageViewer, ASinglePageDocumentCannotPageAndPutsTheNumberBackForAnythingElse)
{
    document->pages = 1;
    open();
    ASSERT_TRUE(settlesOn(0));
    EXPECT_FALSE(viewer->canGoToPreviousPage());
    EXPECT_FALSE(viewer->canGoToNextPage());
    EXPECT_TRUE(viewer->canEditPageNumber());
    for (const QString& typed : {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral(""), QStringLiteral("-1")}) {
        viewer->setPageNumberText(typed);
        viewer->submitPageNumber();
        EXPECT_EQ(viewer->pageNumberText(), QStringLiteral("1")) << typed.toStdString();
    }
    EXPECT_EQ(document->renderedPages, std::vector<int>{0});
}

TEST_F(PageViewer, ATypedNumberLoadsThatPage)
{
    open();
    ASSERT_TRUE(settlesOn(0));
    viewer->setPageNumberText(QStringLiteral(" 6 "));
    viewer->submitPageNumber();
    ASSERT_TRUE(settlesOn(5));
    EXPECT_EQ(viewer->pageNumberText(), QStringLiteral("6"));
    viewer->setPageNumberText(QStringLiteral("11"));
    viewer->submitPageNumber();
    EXPECT_EQ(viewer->pageNumberText(), QStringLiteral("6"));
}

TEST_F(PageViewer, KeepsTheThreeNewestPagesAndMakesAnEvictedOneAgain)
{
    open();
    ASSERT_TRUE(settlesOn(0));
    showPage(1);
    showPage(2);
    EXPECT_EQ(viewer->cachedPages(), (std::vector<int>{0, 1, 2}));
    showPage(3);
    EXPECT_EQ(viewer->cachedPages(), (std::vector<int>{1, 2, 3}));

    // A cached page shows at once, without a render, and becomes the newest.
    const std::size_t rendersBefore = document->renderedPages.size();
    viewer->loadPage(1);
    EXPECT_FALSE(viewer->isLoading());
    EXPECT_EQ(shownPageByPicture(*viewer), 1);
    EXPECT_EQ(document->renderedPages.size(), rendersBefore);
    EXPECT_EQ(viewer->cachedPages(), (std::vector<int>{2, 3, 1}));

    showPage(0);
    EXPECT_EQ(document->renderedPages, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(viewer->cachedPages(), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(viewer->cacheBytes(), pagePng(3).size() + pagePng(1).size() + pagePng(0).size());
}

TEST_F(PageViewer, APageOverTheByteLimitIsShownButLeavesTheCacheAsItWas)
{
    // A valid PNG followed by filler: it decodes, and its length is what the cache counts.
    document->resultFor = [](int page) {
        QByteArray png = pagePng(page);
        if (page == 2)
            png.append(QByteArray(kViewerCacheByteLimit, '\0'));
        return ViewerPageResult{png, 0.7, std::nullopt};
    };
    open();
    ASSERT_TRUE(settlesOn(0));
    showPage(1);
    const qsizetype bytesBefore = viewer->cacheBytes();
    showPage(2);
    EXPECT_EQ(shownPageByPicture(*viewer), 2);
    EXPECT_EQ(viewer->cachedPages(), (std::vector<int>{0, 1}));
    EXPECT_EQ(viewer->cacheBytes(), bytesBefore);
}

TEST_F(PageViewer, ARevisionChangeKeepsThePageAndTheOldPictureUntilTheNewOneArrives)
{
    open(4);
    ASSERT_TRUE(settlesOn(4));
    const PagePicturePtr before = viewer->shownPage();
    document->holdRenders = true;
    document->revision = QStringLiteral("r2");
    viewer->checkRevision();
    ASSERT_TRUE(settles([&] { return document->heldRenders.size() == 1; }));

    EXPECT_EQ(document->heldRenders[0]->page, 4);
    EXPECT_EQ(viewer->shownPage(), before);
    EXPECT_TRUE(viewer->cachedPages().empty());
    EXPECT_EQ(viewer->statusText(), QStringLiteral("이전 결과 · 5페이지 · 갱신 중…"));
    document->releaseRender(0);
    ASSERT_TRUE(settles([&] { return !viewer->isLoading(); }));
    EXPECT_NE(viewer->shownPage(), before);
    EXPECT_EQ(viewer->shownPageIndex(), 4);
    EXPECT_EQ(viewer->statusText(), QStringLiteral("선택한 페이지 · 최종 결과"));
    // Unchanged revision: a rebuild reloads nothing.
    viewer->checkRevision();
    EXPECT_FALSE(viewer->isLoading());
}

TEST_F(PageViewer, PressingNextTwiceCancelsTheFirstRenderAndShowsOnlyTheLaterPage)
{
    open();
    ASSERT_TRUE(settlesOn(0));
    document->holdRenders = true;
    viewer->goToNextPage();
    viewer->goToNextPage();
    ASSERT_EQ(document->heldRenders.size(), 1u);
    EXPECT_TRUE(document->heldRenders[0]->isCancelled());
    EXPECT_EQ(viewer->statusText(), QStringLiteral("1페이지 표시 · 3페이지 갱신 중…"));

    document->releaseRender(0);
    ASSERT_TRUE(settles([&] { return document->heldRenders.size() == 2; }));
    EXPECT_EQ(shownPageByPicture(*viewer), 0); // the dropped page 2 never showed
    EXPECT_EQ(document->heldRenders[1]->page, 2);
    EXPECT_FALSE(document->heldRenders[1]->isCancelled());
    document->releaseRender(1);
    ASSERT_TRUE(settlesOn(2));
    EXPECT_EQ(viewer->cachedPages(), (std::vector<int>{0, 2}));
    EXPECT_EQ(document->mostRendersAtOnce, 1);
}

TEST_F(PageViewer, ALoadOvertakenWhileItWaitsRendersNothing)
{
    open();
    ASSERT_TRUE(settlesOn(0));
    document->holdRenders = true;
    viewer->loadPage(5);
    viewer->loadPage(6); // waits for page 5's render
    viewer->loadPage(7); // overtakes it
    document->releaseRender(0);
    ASSERT_TRUE(settles([&] { return document->heldRenders.size() == 2; }));
    document->releaseRender(1);
    ASSERT_TRUE(settlesOn(7));
    EXPECT_EQ(document->renderedPages, (std::vector<int>{0, 5, 7}));
    EXPECT_EQ(document->mostRendersAtOnce, 1);
    EXPECT_EQ(document->pagesAnnounced, (std::vector<int>{0, 5, 6, 7}));
}

TEST_F(PageViewer, ARevisionThatMovesDuringARenderDropsItsResultAndMakesThePageAgain)
{
    open(3);
    ASSERT_TRUE(settlesOn(3));
    document->holdRenders = true;
    viewer->loadPage(4);
    document->revision = QStringLiteral("r2");
    document->releaseRender(0);
    ASSERT_TRUE(settles([&] { return document->heldRenders.size() == 2; }));
    EXPECT_EQ(shownPageByPicture(*viewer), 3);
    EXPECT_EQ(document->heldRenders[1]->page, 4);
    EXPECT_EQ(document->countCalls, 2);
    document->releaseRender(1);
    ASSERT_TRUE(settlesOn(4));
    EXPECT_EQ(viewer->revisionKey(), QStringLiteral("r2"));
    EXPECT_TRUE(viewer->isShownPageCurrent());
}

TEST_F(PageViewer, FailuresNameTheirCauseAndKeepAnOlderPageOnScreen)
{
    struct Case {
        const char* name;
        std::function<ViewerPageResult()> result;
        QString errorStart;
    };
    const std::vector<Case> cases = {
        {"engine error", [] { return ViewerPageResult{std::nullopt, std::nullopt, QStringLiteral("Incorrect password")}; },
         QStringLiteral("Incorrect password")},
        {"empty result", [] { return ViewerPageResult{}; }, QStringLiteral("No preview bitmap")},
        {"not a PNG", [] { return ViewerPageResult{QByteArray("\x89PNG but not really"), 0.7, std::nullopt}; },
         QStringLiteral("Preview image decode failed: ")},
    };
    for (const Case& c : cases) {
        document = std::make_shared<FakeDocument>();
        document->resultFor = [&](int page) { return page == 0 ? ViewerPageResult{pagePng(0), 0.7, {}} : c.result(); };
        open();
        ASSERT_TRUE(settlesOn(0)) << c.name;
        viewer->loadPage(1);
        ASSERT_TRUE(settles([&] { return !viewer->isLoading(); })) << c.name;
        ASSERT_TRUE(viewer->errorText()) << c.name;
        EXPECT_TRUE(viewer->errorText()->startsWith(c.errorStart)) << c.name;
        EXPECT_EQ(shownPageByPicture(*viewer), 0) << c.name;
        EXPECT_EQ(viewer->statusText(), QStringLiteral("이전 결과 · 1페이지 · 갱신 실패")) << c.name;
        // The next load clears the error.
        viewer->loadPage(0);
        EXPECT_FALSE(viewer->errorText()) << c.name;
    }
}

TEST_F(PageViewer, ADocumentThatCannotBeCountedShowsTheFailureWithNoPage)
{
    for (const auto& [pages, failure, description] :
         std::vector<std::tuple<int, std::optional<QString>, QString>>{
             {0, std::nullopt, QStringLiteral("PDF has no pages")},
             {10, QStringLiteral("Incorrect password"), QStringLiteral("Incorrect password")}}) {
        document = std::make_shared<FakeDocument>();
        document->pages = pages;
        document->countFailure = failure;
        open();
        ASSERT_TRUE(settles([&] { return !viewer->isLoading(); }));
        EXPECT_EQ(viewer->errorText(), description);
        EXPECT_EQ(viewer->statusText(), QStringLiteral("페이지를 열지 못했습니다."));
        EXPECT_FALSE(viewer->shownPage());
        EXPECT_FALSE(viewer->canGoToPreviousPage() || viewer->canGoToNextPage() || viewer->canEditPageNumber());
        EXPECT_TRUE(document->renderedPages.empty());
    }
}

TEST_F(PageViewer, ViewersSharingALaneRenderOneAtATimeAndAViewerLeavingLateCancelsNothingOfTheNext)
{
    const auto lane = std::make_shared<PreviewLane>();
    document->holdRenders = true;
    PageViewerCallbacks first = callbacksFor(document);
    first.lane = lane;
    auto leaving = std::make_unique<PageViewerController>(std::move(first), 0);
    ASSERT_TRUE(settles([&] { return document->heldRenders.size() == 1; }));

    // The next viewer opens before the first one goes (a view is deleted later than its successor is made).
    const auto next = std::make_shared<FakeDocument>();
    next->holdRenders = true;
    PageViewerCallbacks second = callbacksFor(next);
    second.lane = lane;
    viewer = std::make_unique<PageViewerController>(std::move(second), 0);
    ASSERT_TRUE(settles([&] { return viewer->pageCount() == 10; }));
    EXPECT_TRUE(document->heldRenders[0]->isCancelled());
    EXPECT_TRUE(next->heldRenders.empty()); // it waits for the render in flight
    leaving.reset();

    document->releaseRender(0);
    ASSERT_TRUE(settles([&] { return next->heldRenders.size() == 1; }));
    EXPECT_FALSE(next->heldRenders[0]->isCancelled());
    next->releaseRender(0);
    ASSERT_TRUE(settlesOn(0));
    EXPECT_EQ(document->rendersRunning + next->rendersRunning, 0);
}

TEST_F(PageViewer, EveryDecodedPictureIsReleasedWhenTheViewerGoes)
{
    const int before = PagePicture::liveCount();
    open();
    ASSERT_TRUE(settlesOn(0));
    showPage(1);
    showPage(2);
    showPage(3);
    EXPECT_EQ(PagePicture::liveCount(), before + 3); // the cache holds the shown page too
    document->holdRenders = true;
    viewer->loadPage(6);
    ASSERT_EQ(document->heldRenders.size(), 1u);

    viewer.reset();
    EXPECT_EQ(PagePicture::liveCount(), before);
    // The render still running is told to stop, and its late result is dropped undecoded.
    EXPECT_TRUE(document->heldRenders[0]->isCancelled());
    document->releaseRender(0);
    QThreadPool::globalInstance()->waitForDone(); // a decode, had one started, has made its picture by now
    EXPECT_EQ(PagePicture::liveCount(), before);
    EXPECT_EQ(document->rendersRunning, 0);
}

} // namespace
