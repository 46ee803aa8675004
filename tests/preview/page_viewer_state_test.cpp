// The page viewer on the screen state's callbacks with a preview service the test holds: the page count is
// asked once per version of the file, a page the viewer no longer wants stops its engine job, a run's font
// notice reaches the screen only with a page the viewer keeps, and the viewer's pages share one keeper of
// the source's parse that goes with the viewer.
#include "held_preview_service.h"

#include "common/async.h"
#include "support/temp_dir.h"
#include "workspace/preview/page_viewer_controller.h"
#include "workspace/preview/preview_service.h"
#include "workspace/services/workspace_services.h"
#include "workspace/workspace_fixture.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

engine::PreviewResult pageResult(std::optional<QString> notice = std::nullopt)
{
    engine::PreviewResult result = pictureResult();
    if (notice)
        result.fontNotices.append(engine::FontNoticeUpdate::set(*notice));
    return result;
}

class ViewerPreviewService : public workspace::PreviewService {
public:
    struct Render {
        int page = 0;
        engine::EngineCancelGroupPtr engineCancel;
        SharedPromise<engine::PreviewResult> answer;
        std::weak_ptr<engine::ViewerSourceKeeper> keeper;
    };

    QCoro::Task<engine::PreviewResult> stampFirstPage(engine::PreviewStampRequest, QString, engine::CancellationCheck,
                                                      engine::EngineCancelGroupPtr) override
    {
        co_return engine::PreviewResult{};
    }
    QCoro::Task<engine::PreviewResult> renderViewerPage(engine::PreviewStampRequest, QString, int pageIndex,
                                                        engine::CancellationCheck,
                                                        engine::EngineCancelGroupPtr engineCancel,
                                                        engine::ViewerSourceKeeperPtr viewerSource) override
    {
        auto render = std::make_shared<Render>(Render{pageIndex, std::move(engineCancel), {}, viewerSource});
        renders.push_back(render);
        const engine::PreviewResult result = co_await render->answer;
        co_return result;
    }
    QCoro::Task<int> countPdfPages(QString, std::optional<QString>) override
    {
        ++counts;
        co_await yieldToEventLoop();
        co_return 5;
    }

    std::vector<std::shared_ptr<Render>> renders;
    int counts = 0;
};

class PageViewerOnTheState : public ::testing::Test {
protected:
    PageViewerOnTheState()
        : fixture(emptyWorkspaceStore(), {}, [this](workspace::WorkspaceServices& services) {
              services.previewService = service;
          })
    {
        fixture.start();
        fixture.listSources({path});
    }
    ~PageViewerOnTheState() override
    {
        viewer.reset();
        for (const auto& render : service->renders)
            render->answer.resolve(engine::PreviewResult{});
    }
    void open() { viewer = std::make_unique<workspace::PageViewerController>(fixture.state->pageViewerCallbacks(path), 0); }
    bool rendersReach(std::size_t count)
    {
        return settle([&] { return service->renders.size() == count; });
    }

    TempDir dir;
    QString path = dir.writeFile("doc.pdf", "%PDF-1.4 first version\n");
    std::shared_ptr<ViewerPreviewService> service = std::make_shared<ViewerPreviewService>();
    WorkspaceFixture fixture;
    std::unique_ptr<workspace::PageViewerController> viewer;
};

TEST_F(PageViewerOnTheState, AWorkspaceChangeReloadsWithoutCountingAgainButANewFileVersionCounts)
{
    open();
    ASSERT_TRUE(rendersReach(1));
    service->renders[0]->answer.resolve(pageResult());
    ASSERT_TRUE(settle([&] { return viewer->shownPageIndex() == 0 && !viewer->isLoading(); }));

    fixture.state->onWorkspaceChanged();
    viewer->checkRevision();
    ASSERT_TRUE(rendersReach(2));
    EXPECT_EQ(service->counts, 1);

    dir.writeFile("doc.pdf", "%PDF-1.4 a second, longer version\n");
    viewer->checkRevision();
    // The page of the old version is no longer wanted; the new one is made once it has ended.
    service->renders[1]->answer.resolve(pageResult());
    ASSERT_TRUE(rendersReach(3));
    EXPECT_EQ(service->counts, 2);
}

TEST_F(PageViewerOnTheState, APageNoLongerWantedStopsItsEngineJobAndItsFontNoticeNeverShows)
{
    open();
    ASSERT_TRUE(rendersReach(1));
    const engine::EngineCancelGroupPtr first = service->renders[0]->engineCancel;
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isCancelled());

    viewer->loadPage(3);
    ASSERT_TRUE(settle([&] { return first->isCancelled(); }));
    service->renders[0]->answer.resolve(pageResult(QStringLiteral("dropped notice")));
    ASSERT_TRUE(rendersReach(2));
    EXPECT_FALSE(fixture.state->fonts().fallbackNotice());

    service->renders[1]->answer.resolve(pageResult(QStringLiteral("kept notice")));
    ASSERT_TRUE(settle([&] { return viewer->shownPageIndex() == 3; }));
    EXPECT_EQ(fixture.state->fonts().fallbackNotice(), QStringLiteral("kept notice"));
    EXPECT_EQ(fixture.state->previewView().viewerPageOf(path), 3);
}

TEST_F(PageViewerOnTheState, TheViewersPagesShareOneKeeperOfTheSourceThatGoesWithTheViewer)
{
    open();
    ASSERT_TRUE(rendersReach(1));
    service->renders[0]->answer.resolve(pageResult());
    ASSERT_TRUE(settle([&] { return viewer->shownPageIndex() == 0 && !viewer->isLoading(); }));
    const std::weak_ptr<engine::ViewerSourceKeeper> keeper = service->renders[0]->keeper;
    ASSERT_FALSE(keeper.expired());

    // Another viewer of the same source parses it for itself (the screen's viewers render one at a time).
    workspace::PageViewerController other(fixture.state->pageViewerCallbacks(path), 0);
    ASSERT_TRUE(rendersReach(2));
    EXPECT_NE(service->renders[1]->keeper.lock(), keeper.lock());
    service->renders[1]->answer.resolve(pageResult());
    ASSERT_TRUE(settle([&] { return other.shownPageIndex() == 0 && !other.isLoading(); }));

    viewer->loadPage(2);
    ASSERT_TRUE(rendersReach(3));
    EXPECT_EQ(service->renders[2]->keeper.lock(), keeper.lock());

    // The viewer closes while its page is still being made: the keeper goes once that render has ended.
    viewer.reset();
    EXPECT_FALSE(keeper.expired());
    service->renders[2]->answer.resolve(pageResult());
    EXPECT_TRUE(settle([&] { return keeper.expired(); }));
}

} // namespace
