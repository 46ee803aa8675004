// Lane choice, handle routes, channel lifetimes and cancellation of the client, against a stand-in
// engine that records what it is asked and answers when the test says so.

#include "common/async.h"
#include "common/errors.h"
#include "engine/pdf_engine_client.h"
#include "engine/pdf_errors.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstring>
#include <set>

namespace dorvalink::engine {
namespace {

namespace codec = folioforge::codec;

// One laneSubmit call, with the request and the arrays copied so that they can be examined after
// the call returns. The buffer pointers still refer to the client's channels and may outlive them,
// so the tests mostly use them as identities.
struct Submission {
    std::int64_t lane;
    std::int64_t job;
    codec::Bytes request;
    std::int64_t port;
    std::vector<void*> readBuffers;
    std::vector<EngineChannelCallback> readCallbacks;
    std::vector<std::uint8_t> retain;
    std::vector<void*> writeBuffers;
};

// Does no work of its own: a submitted job stays open until the test passes a reply to answer(),
// which lets a test hold jobs in flight and finish them in the order it needs.
class RecordingEngine : public EngineLibrary {
public:
    std::vector<Submission> submissions;
    // Channels that were initialised and not yet destroyed, for reading and writing alike. An
    // empty set at the end of a test means the client has left none behind.
    std::set<void*> liveBuffers;
    std::vector<std::pair<std::int64_t, std::int64_t>> cancelled;
    // Channels the client told the engine to let go of. Being listed here does not take a buffer
    // out of liveBuffers; the client still has to destroy it.
    std::vector<void*> released;
    std::vector<void*> signalledReads;
    EngineReplyPoster poster = nullptr;
    // Numbering starts at 1 because laneSpawn returns 0 for a lane that could not start.
    std::int64_t nextLane = 1;
    bool lanesCannotStart = false;

    std::int64_t laneSpawn() override { return lanesCannotStart ? 0 : nextLane++; }
    void laneSubmit(std::int64_t lane, std::int64_t job, const std::uint8_t* request, std::int32_t length,
                    std::int32_t sourceCount, void* const* readBuffers, const EngineChannelCallback* readCallbacks,
                    const std::int64_t*, const std::uint8_t* retain, std::int32_t sinkCount, void* const* writeBuffers,
                    const EngineChannelCallback*, std::int64_t port) override
    {
        submissions.push_back(Submission{lane, job, codec::Bytes(request, request + length), port,
                                         std::vector<void*>(readBuffers, readBuffers + sourceCount),
                                         std::vector<EngineChannelCallback>(readCallbacks, readCallbacks + sourceCount),
                                         std::vector<std::uint8_t>(retain, retain + sourceCount),
                                         std::vector<void*>(writeBuffers, writeBuffers + sinkCount)});
    }
    // Only notes the request. As with a real job, the operation ends when a reply arrives, so a
    // test that cancels a submitted job must still answer it.
    void laneJobCancel(std::int64_t lane, std::int64_t job) override { cancelled.emplace_back(lane, job); }
    void laneChannelRelease(std::int64_t, void* buffer) override { released.push_back(buffer); }
    void channelInitRead(void* buffer) override
    {
        std::memset(buffer, 0, 160); // the request fields, as the engine clears them
        liveBuffers.insert(buffer);
    }
    void channelInitWrite(void* buffer) override { liveBuffers.insert(buffer); }
    void channelDestroyRead(void* buffer) override { liveBuffers.erase(buffer); }
    void channelDestroyWrite(void* buffer) override { liveBuffers.erase(buffer); }
    void channelSignalRead(void* buffer) override { signalledReads.push_back(buffer); }
    void channelSignalWrite(void*) override {}
    void registerReplyPoster(EngineReplyPoster post) override { poster = post; }

    // The reply goes to the port recorded with the submission, which ties it to its own job even
    // when several are open. The client must have registered its poster before this is called.
    void answer(const Submission& submission, const codec::Bytes& reply)
    {
        poster(submission.port, reply.data(), static_cast<std::int64_t>(reply.size()));
    }
};

// A request reaches its lane, and a served read its source, only when the event loop runs, so
// tests call this before looking at submissions. Several passes are made because one queued step
// may queue another.
void turnEventLoop()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

template <typename T>
T await(EngineOperation<T> op)
{
    // The operation is handed over as a parameter and so lives in the coroutine's frame. Captured
    // by the lambda instead, it would be gone once the temporary lambda is destroyed, while the
    // coroutine might still be suspended.
    return test::runTask([](EngineOperation<T> op) -> QCoro::Task<T> { co_return co_await op; }(std::move(op)));
}

class EngineClientRoutingTest : public ::testing::Test {
protected:
    // Must stay above client, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    std::shared_ptr<RecordingEngine> engine = std::make_shared<RecordingEngine>();
    // The limit of two lanes makes a third simultaneous request share one.
    PdfEngineClient client{engine, 2};

    EngineOperation<EngineMap> send(EngineOp op, EngineMap request = {})
    {
        return client.sendEngineRequest(op, std::move(request));
    }
};

TEST(EngineLaneLimitTest, IsHalfTheProcessorsButAtLeastTwo)
{
    // The division drops the remainder and the result is then raised to two: 8 gives 4, 5 gives 2,
    // and 1 gives 0, which becomes 2.
    EXPECT_EQ(maxEngineLanesFor(8), 4);
    EXPECT_EQ(maxEngineLanesFor(1), 2);
    EXPECT_EQ(maxEngineLanesFor(2), 2);
    EXPECT_EQ(maxEngineLanesFor(5), 2);
}

TEST_F(EngineClientRoutingTest, SpreadsNewRequestsOverLanesUpToTheLimit)
{
    auto a = send(EngineOp::open);
    auto b = send(EngineOp::open);
    auto c = send(EngineOp::open);
    turnEventLoop();
    ASSERT_EQ(engine->submissions.size(), 3u);
    EXPECT_EQ(engine->submissions[0].lane, 1);
    EXPECT_EQ(engine->submissions[1].lane, 2);
    // Both lanes hold one job at this point and no third may be spawned, so the tie goes to the
    // first lane.
    EXPECT_EQ(engine->submissions[2].lane, 1);
    for (const auto& s : engine->submissions)
        engine->answer(s, codec::encodeSuccessReply({}));
    await(a), await(b), await(c);
}

// Callers see handle numbers issued by the client, not the engine's: the engine's 7 comes back as
// 1, and a later request for 1 is sent out as 7 on the lane that opened it.
TEST_F(EngineClientRoutingTest, RoutesHandlesToTheirLaneAndDropsTheRouteOnAnyDisposeReply)
{
    auto opened = send(EngineOp::open);
    turnEventLoop();
    engine->answer(engine->submissions.back(), codec::encodeSuccessReply({{"handleId", EngineValue(7)}}));
    const EngineMap reply = await(opened);
    EXPECT_EQ(*codec::findEntry(reply, "handleId")->get<std::int64_t>(), 1);

    // Make the owning lane the busiest; the handle still goes there, carrying the engine's number.
    auto busy = send(EngineOp::open);
    turnEventLoop();
    auto onHandle = send(EngineOp::editorGetMetadata, {{"handleId", EngineValue(1)}});
    turnEventLoop();
    const Submission routed = engine->submissions.back();
    // The earlier open is still unanswered on this lane, so choosing by load alone would have
    // moved the request to another one, which does not hold the handle.
    EXPECT_EQ(routed.lane, engine->submissions[0].lane);
    EXPECT_EQ(codec::readRequestHandleId(routed.request), 7);
    engine->answer(engine->submissions[1], codec::encodeSuccessReply({}));
    engine->answer(routed, codec::encodeSuccessReply({}));
    await(busy), await(onHandle);

    auto dispose = send(EngineOp::docDispose, {{"handleId", EngineValue(1)}});
    turnEventLoop();
    // Even a refused dispose ends the route; keeping it would leave an entry that nothing removes.
    engine->answer(engine->submissions.back(), codec::encodeFailureReply("no such handle"));
    EXPECT_THROW(await(dispose), PdfEngineException);
    EXPECT_EQ(client.routeCount(), 0);

    auto later = send(EngineOp::editorGetMetadata, {{"handleId", EngineValue(1)}});
    turnEventLoop();
    // Without a route the number is passed on as it stands, so the engine now receives 1 instead
    // of 7.
    EXPECT_EQ(codec::readRequestHandleId(engine->submissions.back().request), 1);
    engine->answer(engine->submissions.back(), codec::encodeSuccessReply({}));
    await(later);
}

TEST_F(EngineClientRoutingTest, KeepsOnlyTheRetainedChannelAfterAJobAndReleasesItWhenNoHandleCameBack)
{
    auto retaining = client.sendRetainingRequest(EngineOp::open, {}, std::make_shared<BytesDataSource>("pdf"));
    turnEventLoop();
    const Submission opened = engine->submissions.back();
    // The flag tells the engine that this source's channel has to outlive the job that brought it.
    ASSERT_EQ(opened.retain, std::vector<std::uint8_t>{1});
    engine->answer(opened, codec::encodeSuccessReply({{"handleId", EngineValue(3)}}));
    const RetainingReply reply = await(retaining);
    ASSERT_TRUE(reply.channelId.has_value());
    EXPECT_TRUE(engine->liveBuffers.count(opened.readBuffers[0]));

    // A save with a sink: its write channel is gone after the reply, the retained one stays.
    std::vector<std::shared_ptr<DataSink>> sinks{std::make_shared<BoundedBytesSink>()};
    auto save = client.sendEngineRequest(EngineOp::editorSave, {{"handleId", EngineValue(1)}}, {}, sinks);
    turnEventLoop();
    const Submission saving = engine->submissions.back();
    engine->answer(saving, codec::encodeSuccessReply({}));
    await(save);
    EXPECT_FALSE(engine->liveBuffers.count(saving.writeBuffers[0]));
    EXPECT_TRUE(engine->liveBuffers.count(opened.readBuffers[0]));

    client.releaseRetainedChannel(*reply.channelId);
    // Releasing takes two steps: the engine is told to let go, and the client destroys the
    // channel. The recording engine keeps the buffer in liveBuffers on release, so the empty set
    // below proves the second step.
    EXPECT_EQ(engine->released, std::vector<void*>{opened.readBuffers[0]});
    EXPECT_TRUE(engine->liveBuffers.empty());

    // A failed open returns no handle: its channel is released at once.
    auto failed = client.sendRetainingRequest(EngineOp::open, {}, std::make_shared<BytesDataSource>("pdf"));
    turnEventLoop();
    engine->answer(engine->submissions.back(), codec::encodeFailureReply("wrong password"));
    EXPECT_THROW(await(failed), PdfEngineException);
    EXPECT_TRUE(engine->liveBuffers.empty());
    EXPECT_EQ(client.retainedChannelCount(), 0);
}

TEST_F(EngineClientRoutingTest, CancellingBeforeSubmissionSpawnsNoLaneAndAfterItAsksTheEngine)
{
    auto early = send(EngineOp::open);
    // No event loop turn has happened yet, so the request is dropped before a lane is chosen and
    // the engine never hears of it.
    early.cancel();
    EXPECT_THROW(await(early), EngineCancelledException);
    EXPECT_EQ(client.laneCount(), 0);

    auto late = send(EngineOp::open);
    turnEventLoop();
    // Once submitted, a job is cancelled by asking the engine, with the job number it was
    // submitted under. The caller gets the exception after the cancelled reply below.
    late.cancel();
    ASSERT_EQ(engine->cancelled.size(), 1u);
    EXPECT_EQ(engine->cancelled[0].second, engine->submissions.back().job);
    engine->answer(engine->submissions.back(), codec::encodeCancelledReply());
    EXPECT_THROW(await(late), EngineCancelledException);
}

// A source whose reads wait until the test answers them.
class HeldSource : public DataSource {
public:
    bool asked = false;
    SharedPromise<QByteArray> answer;

    std::int64_t length() const override { return 3; }
    // Sets asked when the read starts and then stays suspended until the test resolves answer,
    // which keeps a read open across a cancellation and a reply.
    QCoro::Task<QByteArray> readAt(std::int64_t, std::int64_t) override
    {
        asked = true;
        co_return co_await answer;
    }
};

TEST_F(EngineClientRoutingTest, AReadStillBeingServedKeepsItsChannelUntilItIsAnswered)
{
    auto source = std::make_shared<HeldSource>();
    auto op = client.sendEngineRequest(EngineOp::open, {}, {source});
    turnEventLoop();
    const Submission submitted = engine->submissions.back();
    void* buffer = submitted.readBuffers.at(0);
    // The engine asks for a read, then the job is cancelled and answered while the source still reads.
    submitted.readCallbacks.at(0)(buffer);
    // The callback does not read on the spot; the source is asked once the loop turns.
    turnEventLoop();
    ASSERT_TRUE(source->asked);
    op.cancel();
    engine->answer(submitted, codec::encodeCancelledReply());
    // The caller is not held up by the unfinished read: the operation ends with the reply, and
    // only the channel stays behind.
    EXPECT_THROW(await(op), EngineCancelledException);
    EXPECT_TRUE(engine->liveBuffers.count(buffer)) << "the channel went while its read was being served";

    source->answer.resolve(QByteArray("pdf"));
    turnEventLoop();
    // The finished read still signals its channel, which is destroyed after that. Had it gone with
    // the reply, the signal would have reached a dead buffer.
    EXPECT_EQ(engine->signalledReads, std::vector<void*>{buffer});
    EXPECT_TRUE(engine->liveBuffers.empty());
}

// The screen that made a client may go while the engine still works for it: the engine is told to stop,
// its channels stay while its lane may use them, and its late answers find everything they touch.
TEST(EngineClientLifetimeTest, AClientDestroyedWithJobsInFlightCancelsThemAndOutlivesTheirAnswers)
{
    auto engine = std::make_shared<RecordingEngine>();
    // Held by pointer so that the test can destroy the client while its jobs are open.
    auto client = std::make_unique<PdfEngineClient>(engine, 2);
    auto opened = client->sendRetainingRequest(EngineOp::open, {}, std::make_shared<BytesDataSource>("pdf"));
    turnEventLoop();
    engine->answer(engine->submissions.back(), codec::encodeSuccessReply({{"handleId", EngineValue(3)}}));
    await(opened);
    void* retainedBuffer = engine->submissions.back().readBuffers.at(0);

    auto reading = client->sendEngineRequest(EngineOp::open, {}, {std::make_shared<HeldSource>()});
    std::vector<std::shared_ptr<DataSink>> sinks{std::make_shared<BoundedBytesSink>()};
    auto saving = client->sendEngineRequest(EngineOp::editorSave, {{"handleId", EngineValue(1)}}, {}, sinks);
    turnEventLoop();
    ASSERT_EQ(engine->submissions.size(), 3u);
    // The loop does not turn between this request and the reset, so it never gets a lane. That is
    // why two cancellations are expected below, not three.
    auto notYetSubmitted = client->sendEngineRequest(EngineOp::open, {});

    client.reset();
    ASSERT_EQ(engine->cancelled.size(), 2u);
    EXPECT_EQ(engine->cancelled[0].second, engine->submissions[1].job);
    EXPECT_EQ(engine->cancelled[1].second, engine->submissions[2].job);
    EXPECT_TRUE(engine->liveBuffers.count(engine->submissions[1].readBuffers.at(0)));
    EXPECT_TRUE(engine->liveBuffers.count(engine->submissions[2].writeBuffers.at(0)));

    // Runs whatever the destroyed client had left in the queue; the pending request must not be
    // submitted from there.
    turnEventLoop();
    EXPECT_EQ(engine->submissions.size(), 3u) << "a request made before the client went reached a lane";
    // Starts at 1 because submission 0, the retaining open, was answered before the client went.
    for (std::size_t i = 1; i < engine->submissions.size(); ++i)
        engine->answer(engine->submissions[i], codec::encodeCancelledReply());
    for (auto* op : {&reading, &saving, &notYetSubmitted})
        EXPECT_THROW(await(*op), EngineCancelledException);

    // With the last answer the client's state is gone, and the engine let go of the retained channel first.
    EXPECT_EQ(engine->released, std::vector<void*>{retainedBuffer});
    EXPECT_TRUE(engine->liveBuffers.empty());
}

TEST_F(EngineClientRoutingTest, ALaneThatCannotStartLeavesTheWorkToTheLanesThereAre)
{
    engine->lanesCannotStart = true;
    // With no lane to fall back on, the request fails instead of waiting for one.
    EXPECT_THROW(await(send(EngineOp::open)), StateError);
    EXPECT_EQ(client.laneCount(), 0);

    engine->lanesCannotStart = false;
    auto first = send(EngineOp::open);
    turnEventLoop();
    engine->lanesCannotStart = true;
    auto second = send(EngineOp::open); // would spawn a second lane: the first one is busy
    turnEventLoop();
    ASSERT_EQ(engine->submissions.size(), 2u);
    EXPECT_EQ(engine->submissions[1].lane, engine->submissions[0].lane);
    EXPECT_EQ(client.laneCount(), 1);
    for (const auto& s : engine->submissions)
        engine->answer(s, codec::encodeSuccessReply({}));
    await(first), await(second);
}

TEST_F(EngineClientRoutingTest, AnErrorEntryWithoutTextIsAnEngineError)
{
    // A success reply that carries an "error" entry is still a failure. The entry here is the
    // number 5, so there is no text to show and the general message takes its place.
    auto op = send(EngineOp::open);
    turnEventLoop();
    engine->answer(engine->submissions.back(), codec::encodeSuccessReply({{"error", EngineValue(5)}}));
    try {
        await(op);
        FAIL() << "expected a failure";
    } catch (const PdfEngineException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Engine error"));
    }
}

} // namespace
} // namespace dorvalink::engine
