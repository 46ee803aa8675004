// The screen's preview scheduler with a held fake service and hand-fired timers: one run at a time in grid
// order, stale results never kept, what holds the runs, the cache limits, font notices, and a run that fails.

#include "held_preview_service.h"
#include "workspace/document/workspace_document.h"

#include "workspace/control/recipe_controller.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

void touch(const QString& path, long seconds)
{
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

TEST(PreviewLoop, RendersTheCellsInViewOneAfterAnotherAndKeepsEachResult)
{
    PreviewFixture preview(3);
    auto& state = preview.state();
    auto& service = *preview.service;

    preview.scheduler().refresh();
    ASSERT_EQ(service.runs.size(), 1u);
    EXPECT_TRUE(preview.scheduler().isRunning());
    EXPECT_EQ(service.last().path, preview.path(0));
    EXPECT_EQ(service.last().request.text, QStringLiteral("CONFIDENTIAL"));
    // A second trigger while the loop runs starts nothing.
    preview.scheduler().refresh();
    EXPECT_EQ(service.runs.size(), 1u);

    for (int index = 0; index < 3; ++index) {
        ASSERT_EQ(service.runs.size(), size_t(index + 1));
        EXPECT_EQ(service.last().path, preview.path(index));
        service.answer(pictureResult());
        ASSERT_TRUE(preview.settleGeneration(index + 1));
    }
    ASSERT_TRUE(preview.settleIdle());
    for (int index = 0; index < 3; ++index) {
        const auto shown = state.previewScheduler().shownPreview(preview.path(index));
        ASSERT_TRUE(shown && shown->picture) << index;
        EXPECT_EQ(shown->picture->format(), QImage::Format_RGB32);
        EXPECT_FALSE(state.previewScheduler().isShowingStale(preview.path(index)));
    }

    // Everything in view is made: a trigger runs nothing.
    preview.scheduler().refresh();
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(service.runs.size(), 3u);
}

TEST(PreviewLoop, StaleResultsAreDroppedAndTheLoopGoesOn)
{
    struct Case {
        const char* name;
        std::function<void(PreviewFixture&)> change;
        bool cancelled;           // the run in flight is told to stop
        std::optional<int> next; // the path the loop makes next, none when it stops
        bool exports = false;    // an export of the shown text starts after the change
    };
    const Case cases[] = {
        {"workspace changed", [](PreviewFixture& f) { f.scheduler().workspaceChanged(false); }, true, 0},
        {"key changed", [](PreviewFixture& f) { setUpRecipe(f.state(), [](data::WatermarkSettings& recipe) { recipe.fontSize = 41; }); }, false, 0},
        {"file touched", [](PreviewFixture& f) { touch(f.path(0), 1'000'000'000); }, false, 0},
        {"PDF removed", [](PreviewFixture& f) { f.state().sourcePdfs().remove(0); }, true, 0},
        {"export started", [](PreviewFixture& f) { f.state().task().replaceLibraryAndTask(f.state().document().library(), {QStringLiteral("shown")}); }, true,
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        PreviewFixture preview(2);
        auto& state = preview.state();
        preview.scheduler().refresh();
        ASSERT_EQ(preview.service->runs.size(), 1u) << c.name;
        const QString first = preview.path(0);
        const QString firstKey = state.previewCacheKey(first);

        c.change(preview);
        std::optional<HeldExport> exporting;
        if (c.exports)
            exporting.emplace(preview.workspace);
        EXPECT_EQ(preview.service->last().isCancelled(), c.cancelled) << c.name;
        preview.service->answer(pictureResult());
        // An edit of the list holds the loop for the pause.
        if (ManualTimer* pause = preview.workspace.armedPreviewPause())
            pause->fire();

        if (c.next) {
            ASSERT_TRUE(settle([&] { return preview.service->runs.size() == 2; })) << c.name;
            EXPECT_EQ(preview.service->last().path, preview.path(*c.next)) << c.name;
        } else {
            ASSERT_TRUE(preview.settleIdle()) << c.name;
            EXPECT_EQ(preview.service->runs.size(), 1u) << c.name;
        }
        EXPECT_EQ(preview.scheduler().keptCount(), 0) << c.name;
        EXPECT_FALSE(preview.scheduler().hasResult(firstKey)) << c.name;
        EXPECT_FALSE(preview.scheduler().shownPreview(first, firstKey)) << c.name;
    }
}

TEST(PreviewLoop, AChangeRevertedWithinThePauseRendersNothing)
{
    PreviewFixture preview(2);
    auto& state = preview.state();
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) { return pictureResult(); };
    preview.scheduler().refresh();
    ASSERT_TRUE(preview.settleIdle());
    ASSERT_EQ(preview.service->runs.size(), 2u);

    state.recipeController().updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.fontSize = 60; });
    // While the pause runs the loop is held and the cell shows its last picture as stale.
    preview.scheduler().refresh();
    EXPECT_FALSE(preview.scheduler().isRunning());
    EXPECT_TRUE(state.previewScheduler().isShowingStale(preview.path(0)));
    state.recipeController().updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.fontSize = 40; });
    EXPECT_FALSE(state.previewScheduler().isShowingStale(preview.path(0)));
    preview.endPause();
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(preview.service->runs.size(), 2u);

    // A change that stays makes both cells again once the pause has ended.
    state.recipeController().updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.fontSize = 60; });
    preview.endPause();
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(preview.service->runs.size(), 4u);
    EXPECT_EQ(preview.service->last().request.recipe.fontSize, 60);
}

TEST(PreviewLoop, TypingInTheQuickInputHoldsTheLoopUntilItsPauseEnds)
{
    PreviewFixture preview(1);
    auto& state = preview.state();
    state.task().quickInputFocus().setHasFocus(true);
    state.task().quickInput().setText(QStringLiteral("대"));
    ASSERT_TRUE(preview.scheduler().isTypingPaused());
    preview.scheduler().refresh();
    EXPECT_TRUE(preview.service->runs.empty());

    preview.endPause();
    EXPECT_FALSE(preview.scheduler().isTypingPaused());
    ASSERT_EQ(preview.service->runs.size(), 1u);

    // Typing again holds the next run; leaving the field lets it start at once.
    preview.service->answer(pictureResult());
    ASSERT_TRUE(preview.settleIdle());
    state.task().quickInput().setText(QStringLiteral("대외"));
    ASSERT_TRUE(preview.scheduler().isTypingPaused());
    state.task().editorText().setText(QStringLiteral("대외비"));
    preview.scheduler().refresh();
    EXPECT_EQ(preview.service->runs.size(), 1u);
    state.task().quickInputFocus().setHasFocus(false);
    EXPECT_FALSE(preview.scheduler().isTypingPaused());
    EXPECT_FALSE(preview.workspace.armedPreviewPause());
    ASSERT_EQ(preview.service->runs.size(), 2u);
    EXPECT_EQ(preview.service->last().request.text, QStringLiteral("대외비"));
}

TEST(PreviewLoop, NothingIsMadeWithoutATextOrAShownContact)
{
    const std::function<void(workspace::WorkspaceScreenState&)> holds[] = {
        [](auto& state) { state.task().editorText().setText(QStringLiteral(" \n ")); },
        [](auto& state) { state.task().replaceLibraryAndTask({}, {}); }, // the shown entry was deleted
        [](auto& state) { state.previewView().setExpandedPath(state.document().sources().paths().first()); },
    };
    for (const auto& hold : holds) {
        PreviewFixture preview(2);
        hold(preview.state());
        preview.scheduler().refresh();
        ASSERT_TRUE(preview.settleIdle());
        EXPECT_TRUE(preview.service->runs.empty());
    }
}

TEST(PreviewLoop, FailedPreviewsAreCachedLikePicturesAndNotRetriedUntilTheKeyChanges)
{
    PreviewFixture preview(2);
    auto& state = preview.state();
    auto& scheduler = preview.scheduler();
    const auto shown = [&](int index) { return state.previewScheduler().shownPreview(preview.path(index)); };
    // The first file has a good picture before it breaks; the second never had one.
    preview.service->autoAnswer = [&](const HeldPreviewService::Run& run) {
        return run.path == preview.path(0) ? pictureResult(Qt::red) : errorResult(QStringLiteral("Incorrect password"));
    };
    scheduler.refresh();
    ASSERT_TRUE(preview.settleIdle());

    state.task().editorText().setText(QStringLiteral("DRAFT"));
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) { return errorResult(QStringLiteral("Incorrect password")); };
    scheduler.refresh();
    ASSERT_TRUE(preview.settleIdle());
    ASSERT_EQ(preview.service->runs.size(), 4u);
    // A failure under the current key is what the cell shows, ahead of the last good picture.
    ASSERT_TRUE(shown(0) && shown(0)->errorText);
    EXPECT_EQ(*shown(0)->errorText, QStringLiteral("Incorrect password"));
    EXPECT_FALSE(state.previewScheduler().isShowingStale(preview.path(0)));
    scheduler.refresh();
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(preview.service->runs.size(), 4u);

    // Under a new key the last good picture shows again while it is made; a failure never became one.
    state.task().editorText().setText(QStringLiteral("FINAL"));
    preview.service->autoAnswer = nullptr;
    scheduler.refresh();
    ASSERT_EQ(preview.service->runs.size(), 5u);
    ASSERT_TRUE(shown(0) && shown(0)->picture);
    EXPECT_EQ(shown(0)->picture->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(state.previewScheduler().isShowingStale(preview.path(0)));
    EXPECT_FALSE(shown(1));

    // An undecodable picture is a failure of its own, not a blank cell.
    engine::PreviewResult broken;
    broken.pngBytes = QByteArray("not a png");
    preview.service->answer(broken);
    ASSERT_TRUE(settle([&] { return preview.service->runs.size() == 6; }));
    preview.service->answer(broken);
    ASSERT_TRUE(preview.settleIdle());
    ASSERT_TRUE(shown(1) && shown(1)->errorText);
    EXPECT_EQ(*shown(1)->errorText, QStringLiteral("Preview image decode failed"));
}

TEST(PreviewLoop, MoreCellsInViewThanTheCacheHoldsMakesEachOnceAndStops)
{
    PreviewFixture preview(70);
    auto& state = preview.state();
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) { return pictureResult(); };
    // All seventy cells in view at once (the scroll report itself starts the loop).
    state.previewView().gridScroll().setPosition(0, 70 * state.previewView().rowHeight());
    preview.scheduler().refresh();
    ASSERT_TRUE(preview.settleIdle());
    // A round that would start again would make more: none does, at once or from the event loop.
    QCoreApplication::processEvents();
    EXPECT_FALSE(preview.scheduler().isRunning());
    EXPECT_EQ(preview.service->runs.size(), 70u);
    // The ten oldest results and last good pictures went; the sixty newest stay.
    const auto& scheduler = preview.scheduler();
    EXPECT_FALSE(scheduler.hasResult(state.previewCacheKey(preview.path(9))));
    EXPECT_TRUE(scheduler.hasResult(state.previewCacheKey(preview.path(10))));
    EXPECT_FALSE(state.previewScheduler().shownPreview(preview.path(9)));
    EXPECT_TRUE(state.previewScheduler().shownPreview(preview.path(10)));
    // A change of key leaves only the last good pictures: the sixty newest.
    state.task().editorText().setText(QStringLiteral("DRAFT"));
    EXPECT_FALSE(state.previewScheduler().shownPreview(preview.path(9)));
    EXPECT_TRUE(state.previewScheduler().isShowingStale(preview.path(10)));
    EXPECT_TRUE(state.previewScheduler().isShowingStale(preview.path(69)));
}

TEST(PreviewLoop, FontNoticesArriveOnlyWithAKeptResult)
{
    PreviewFixture preview(1);
    auto& state = preview.state();
    preview.scheduler().refresh();
    engine::PreviewResult stale = pictureResult();
    stale.fontNotices = {engine::FontNoticeUpdate::set(QStringLiteral("old font notice"))};
    preview.scheduler().workspaceChanged(false);
    preview.service->answer(stale);
    ASSERT_TRUE(settle([&] { return preview.service->runs.size() == 2; }));
    EXPECT_FALSE(state.fonts().fallbackNotice());

    engine::PreviewResult kept = pictureResult();
    kept.fontNotices = {engine::FontNoticeUpdate::clear(), engine::FontNoticeUpdate::set(QStringLiteral("kept"))};
    preview.service->answer(kept);
    ASSERT_TRUE(preview.settleGeneration(1));
    EXPECT_EQ(state.fonts().fallbackNotice(), QStringLiteral("kept"));
}

TEST(PreviewLoop, AFailingLoopIsLoggedAndWaitsForTheNextTrigger)
{
    PreviewFixture preview(2);
    auto& state = preview.state();
    preview.service->failure = QStringLiteral("renderer is gone");
    preview.scheduler().refresh();
    ASSERT_TRUE(preview.settleIdle());
    QCoreApplication::processEvents(); // no trigger of its own, queued either
    EXPECT_EQ(preview.service->runs.size(), 1u);

    preview.service->failure.reset();
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) { return pictureResult(); };
    preview.scheduler().refresh();
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(preview.service->runs.size(), 3u);
}

TEST(PreviewLoop, TheViewerLaneAndTheGridNeverCancelEachOther)
{
    PreviewFixture preview(1);
    auto& scheduler = preview.scheduler();
    scheduler.refresh();
    ASSERT_EQ(preview.service->runs.size(), 1u);
    const auto& gridRun = preview.service->last();

    workspace::PreviewLane& viewerLane = *scheduler.viewerLane();
    const std::function<bool()> viewerCancelled = viewerLane.cancelCheckFor(viewerLane.take());
    viewerLane.take(); // the viewer's next page supersedes its own load only
    EXPECT_TRUE(viewerCancelled());
    EXPECT_FALSE(gridRun.isCancelled());

    const std::function<bool()> viewerPage = viewerLane.cancelCheckFor(viewerLane.take());
    scheduler.workspaceChanged(false);
    EXPECT_TRUE(gridRun.isCancelled());
    EXPECT_FALSE(viewerPage());
}

TEST(PreviewLoop, TheScreenGoingAwayMidRunTouchesNothing)
{
    // A screen that has ended (its widget not yet gone) stops the run in flight too.
    {
        PreviewFixture ended(1);
        ended.scheduler().refresh();
        ASSERT_EQ(ended.service->runs.size(), 1u);
        ended.state().dispose();
        EXPECT_TRUE(ended.service->last().isCancelled());
    }

    auto preview = std::make_unique<PreviewFixture>(1);
    const auto service = preview->service;
    preview->scheduler().refresh();
    ASSERT_EQ(service->runs.size(), 1u);
    preview.reset();
    EXPECT_TRUE(service->last().isCancelled());
    service->answer(pictureResult());
    // The run ends here without touching the screen, or it would do so once a decode on a worker is back.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}
