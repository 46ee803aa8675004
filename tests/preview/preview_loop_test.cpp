// The preview loop on the screen state with a held fake service: one run at a time in grid order, stale
// results never kept, what holds the loop, the cache limits, font notices, and a loop that fails.

#include "held_preview_service.h"

#include <QMetaObject>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// The 180 ms pause ends now (the manual clock of these tests).
void endPreviewPause(workspace::WorkspaceScreenState& state)
{
    ASSERT_TRUE(state.previewDebounceTimer.isActive());
    state.previewDebounceTimer.stop();
    QMetaObject::invokeMethod(&state.previewDebounceTimer, "timeout", Qt::DirectConnection);
}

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

    state.refreshPreviewIfIdle();
    ASSERT_EQ(service.runs.size(), 1u);
    EXPECT_TRUE(state.isPreviewRunning);
    EXPECT_EQ(service.last().path, preview.path(0));
    EXPECT_EQ(service.last().request.text, QStringLiteral("CONFIDENTIAL"));
    // A second trigger while the loop runs starts nothing.
    state.refreshPreviewIfIdle();
    EXPECT_EQ(service.runs.size(), 1u);

    for (int index = 0; index < 3; ++index) {
        ASSERT_EQ(service.runs.size(), size_t(index + 1));
        EXPECT_EQ(service.last().path, preview.path(index));
        service.answer(pictureResult());
        ASSERT_TRUE(preview.settleGeneration(index + 1));
    }
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(state.previewCache.size(), 3);
    EXPECT_EQ(state.lastPreviewByPath.size(), 3);
    for (int index = 0; index < 3; ++index) {
        const auto shown = state.shownPreview(preview.path(index));
        ASSERT_TRUE(shown && shown->picture) << index;
        EXPECT_EQ(shown->picture->format(), QImage::Format_RGB32);
        EXPECT_FALSE(state.isShowingStalePreview(preview.path(index)));
    }

    // Everything in view is made: a trigger runs nothing.
    state.refreshPreviewIfIdle();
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
        {"counter moved", [](PreviewFixture& f) { ++f.state().previewRequestCounter; }, true, 0},
        {"key changed", [](PreviewFixture& f) { setUpRecipe(f.state(), [](data::WatermarkSettings& recipe) { recipe.fontSize = 41; }); }, false, 0},
        {"file touched", [](PreviewFixture& f) { touch(f.path(0), 1'000'000'000); }, false, 0},
        {"PDF removed", [](PreviewFixture& f) { f.state().sourcePdfPaths.removeFirst(); }, false, 0},
        {"export started", [](PreviewFixture& f) { f.state().taskContactIds = {QStringLiteral("shown")}; }, true,
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        PreviewFixture preview(2);
        auto& state = preview.state();
        state.refreshPreviewIfIdle();
        ASSERT_EQ(preview.service->runs.size(), 1u) << c.name;
        const QString first = preview.path(0);
        const QString firstKey = state.previewCacheKey(first);

        c.change(preview);
        std::optional<HeldExport> exporting;
        if (c.exports)
            exporting.emplace(preview.workspace);
        EXPECT_EQ(preview.service->last().isCancelled(), c.cancelled) << c.name;
        preview.service->answer(pictureResult());

        if (c.next) {
            ASSERT_TRUE(settle([&] { return preview.service->runs.size() == 2; })) << c.name;
            EXPECT_EQ(preview.service->last().path, preview.path(*c.next)) << c.name;
        } else {
            ASSERT_TRUE(preview.settleIdle()) << c.name;
            EXPECT_EQ(preview.service->runs.size(), 1u) << c.name;
        }
        EXPECT_EQ(state.previewGeneration, 0) << c.name;
        EXPECT_TRUE(state.previewCache.isEmpty()) << c.name;
        EXPECT_FALSE(state.lastPreviewByPath.contains(first)) << c.name;
        EXPECT_FALSE(state.previewCache.contains(firstKey)) << c.name;
    }
}

TEST(PreviewLoop, AChangeRevertedWithinThePauseRendersNothing)
{
    PreviewFixture preview(2);
    auto& state = preview.state();
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) { return pictureResult(); };
    state.refreshPreviewIfIdle();
    ASSERT_TRUE(preview.settleIdle());
    ASSERT_EQ(preview.service->runs.size(), 2u);

    state.updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.fontSize = 60; });
    // While the pause runs the loop is held and the cell shows its last picture as stale.
    state.refreshPreviewIfIdle();
    EXPECT_FALSE(state.isPreviewRunning);
    EXPECT_TRUE(state.isShowingStalePreview(preview.path(0)));
    state.updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.fontSize = 40; });
    EXPECT_FALSE(state.isShowingStalePreview(preview.path(0)));
    endPreviewPause(state);
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(preview.service->runs.size(), 2u);

    // A change that stays makes both cells again once the pause has ended.
    state.updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.fontSize = 60; });
    endPreviewPause(state);
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(preview.service->runs.size(), 4u);
    EXPECT_EQ(preview.service->last().request.recipe.fontSize, 60);
}

TEST(PreviewLoop, TypingInTheQuickInputHoldsTheLoopUntilItsPauseEnds)
{
    PreviewFixture preview(1);
    auto& state = preview.state();
    state.quickInputFocus.setHasFocus(true);
    state.quickInputController.setText(QStringLiteral("대"));
    ASSERT_TRUE(state.isTypingPaused());
    state.refreshPreviewIfIdle();
    EXPECT_TRUE(preview.service->runs.empty());

    endPreviewPause(state);
    EXPECT_FALSE(state.isTypingPaused());
    ASSERT_EQ(preview.service->runs.size(), 1u);
}

TEST(PreviewLoop, NothingIsMadeWithoutATextOrAShownContact)
{
    const std::function<void(workspace::WorkspaceScreenState&)> holds[] = {
        [](auto& state) { state.editorTextController.setText(QStringLiteral(" \n ")); },
        [](auto& state) { state.shownContactId = QStringLiteral("deleted"); },
        [](auto& state) { state.expandedPdfPath = state.sourcePdfPaths.first(); },
    };
    for (const auto& hold : holds) {
        PreviewFixture preview(2);
        hold(preview.state());
        preview.state().refreshPreviewIfIdle();
        ASSERT_TRUE(preview.settleIdle());
        EXPECT_TRUE(preview.service->runs.empty());
    }
}

TEST(PreviewLoop, FailedPreviewsAreCachedLikePicturesAndNotRetriedUntilTheKeyChanges)
{
    PreviewFixture preview(2);
    auto& state = preview.state();
    // The first file had a good picture before it broke.
    state.lastPreviewByPath.insert(preview.path(0), pictureResult(Qt::red));
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) { return errorResult(QStringLiteral("Incorrect password")); };
    state.refreshPreviewIfIdle();
    ASSERT_TRUE(preview.settleIdle());
    ASSERT_EQ(preview.service->runs.size(), 2u);
    const auto shown = state.shownPreview(preview.path(0));
    ASSERT_TRUE(shown && shown->errorText);
    EXPECT_EQ(*shown->errorText, QStringLiteral("Incorrect password"));
    EXPECT_TRUE(state.lastPreviewByPath.contains(preview.path(0)));
    EXPECT_FALSE(state.lastPreviewByPath.contains(preview.path(1)));

    state.refreshPreviewIfIdle();
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(preview.service->runs.size(), 2u);

    // An undecodable picture is a failure of its own, not a blank cell.
    state.editorTextController.setText(QStringLiteral("DRAFT"));
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) {
        engine::PreviewResult broken;
        broken.pngBytes = QByteArray("not a png");
        return broken;
    };
    state.refreshPreviewIfIdle();
    ASSERT_TRUE(preview.settleIdle());
    const auto undecodable = state.shownPreview(preview.path(1));
    ASSERT_TRUE(undecodable && undecodable->errorText);
    EXPECT_EQ(*undecodable->errorText, QStringLiteral("Preview image decode failed"));
}

TEST(PreviewLoop, MoreCellsInViewThanTheCacheHoldsMakesEachOnceAndStops)
{
    PreviewFixture preview(70);
    auto& state = preview.state();
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) { return pictureResult(); };
    // All seventy cells in view at once (the scroll report itself starts the loop).
    state.previewRowHeight = 10;
    state.previewScrollController.setPosition(0, 2000);
    state.refreshPreviewIfIdle();
    ASSERT_TRUE(preview.settleIdle());
    // A round that would start again would make more: none does, at once or from the event loop.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.isPreviewRunning);
    EXPECT_EQ(preview.service->runs.size(), 70u);
    EXPECT_EQ(state.previewCache.size(), 60);
    EXPECT_FALSE(state.previewCache.contains(state.previewCacheKey(preview.path(9))));
    EXPECT_TRUE(state.previewCache.contains(state.previewCacheKey(preview.path(10))));
    EXPECT_EQ(state.lastPreviewByPath.size(), 60);
    EXPECT_FALSE(state.lastPreviewByPath.contains(preview.path(9)));
}

TEST(PreviewLoop, FontNoticesArriveOnlyWithAKeptResult)
{
    PreviewFixture preview(1);
    auto& state = preview.state();
    state.refreshPreviewIfIdle();
    engine::PreviewResult stale = pictureResult();
    stale.fontNotices = {engine::FontNoticeUpdate::set(QStringLiteral("old font notice"))};
    ++state.previewRequestCounter;
    preview.service->answer(stale);
    ASSERT_TRUE(settle([&] { return preview.service->runs.size() == 2; }));
    EXPECT_FALSE(state.fontFallbackNotice);

    engine::PreviewResult kept = pictureResult();
    kept.fontNotices = {engine::FontNoticeUpdate::clear(), engine::FontNoticeUpdate::set(QStringLiteral("kept"))};
    preview.service->answer(kept);
    ASSERT_TRUE(preview.settleGeneration(1));
    EXPECT_EQ(state.fontFallbackNotice, QStringLiteral("kept"));
}

TEST(PreviewLoop, AFailingLoopIsLoggedAndWaitsForTheNextTrigger)
{
    PreviewFixture preview(2);
    auto& state = preview.state();
    preview.service->failure = QStringLiteral("renderer is gone");
    state.refreshPreviewIfIdle();
    ASSERT_TRUE(preview.settleIdle());
    QCoreApplication::processEvents(); // no trigger of its own, queued either
    EXPECT_EQ(preview.service->runs.size(), 1u);

    preview.service->failure.reset();
    preview.service->autoAnswer = [](const HeldPreviewService::Run&) { return pictureResult(); };
    state.refreshPreviewIfIdle();
    ASSERT_TRUE(preview.settleIdle());
    EXPECT_EQ(preview.service->runs.size(), 3u);
}

TEST(PreviewLoop, TheScreenGoingAwayMidRunTouchesNothing)
{
    // A screen that has ended (its widget not yet gone) stops the run in flight too.
    {
        PreviewFixture ended(1);
        ended.state().refreshPreviewIfIdle();
        ASSERT_EQ(ended.service->runs.size(), 1u);
        ended.state().dispose();
        EXPECT_TRUE(ended.service->last().isCancelled());
    }

    auto preview = std::make_unique<PreviewFixture>(1);
    const auto service = preview->service;
    preview->state().refreshPreviewIfIdle();
    ASSERT_EQ(service->runs.size(), 1u);
    preview.reset();
    EXPECT_TRUE(service->last().isCancelled());
    service->answer(pictureResult());
    // The run ends here without touching the screen, or it would do so once a decode on a worker is back.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}
