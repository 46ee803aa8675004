// The engine library on its own, driven through its C symbols by a plain C++ host. These tests also run
// under ThreadSanitizer (native/folioforge/tsan).

#include "engine_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace folioforge::test {
namespace {

using codec::EngineMap;
using codec::EngineValue;
using codec::findEntry;

EngineMap decoded(const HostOutcome& outcome) { return codec::decodeEngineResponse(outcome.reply); }

std::string errorOf(const HostOutcome& outcome)
{
    const EngineMap reply = decoded(outcome);
    const EngineValue* error = findEntry(reply, "error");
    return error && error->get<std::string>() ? *error->get<std::string>() : std::string();
}

std::int32_t handleOf(const HostOutcome& outcome)
{
    const EngineMap reply = decoded(outcome);
    const EngineValue* handle = findEntry(reply, "handleId");
    return handle ? static_cast<std::int32_t>(*handle->get<std::int64_t>()) : 0;
}

Bytes request(const char* op, EngineMap entries = {}) { return codec::encodeEngineRequest(op, entries); }

HostSource retained(std::shared_ptr<const Bytes> bytes) { return HostSource{std::move(bytes), true}; }

Bytes saveRequest(std::int32_t handle, bool compress)
{
    return request("editorSave", {{"handleId", EngineValue(handle)},
                                  {"saveMode", EngineValue(0)},
                                  {"compress", EngineValue(compress)},
                                  {"garbageCollect", EngineValue(true)},
                                  {"encryptMode", EngineValue(0)}});
}

class NativeEngineTest : public ::testing::Test {
protected:
    EngineHost& host = EngineHost::instance();
    std::int64_t lane = host.spawnLane();

    void TearDown() override
    {
        EXPECT_EQ(host.liveBuffers(), 0u);
        EXPECT_EQ(host.duplicateReplies(), 0);
    }
};

TEST_F(NativeEngineTest, OpensSavesAndDisposesThroughTheChannels)
{
    const auto pdf = shared(makeTestPdf(3));
    HostOutcome opened = host.run(lane, request("editorOpen", {{"sourceLength", EngineValue(std::int64_t(pdf->size()))}}),
                                  {retained(pdf)});
    ASSERT_EQ(errorOf(opened), "");
    ASSERT_EQ(opened.retained.size(), 1u);
    const std::int32_t handle = handleOf(opened);
    EXPECT_EQ(decoded(opened).front().first, "handleId");

    const EngineMap metadata = decoded(host.run(lane, request("editorGetMetadata", {{"handleId", EngineValue(handle)}})));
    EXPECT_EQ(*findEntry(metadata, "pageCount")->get<std::int64_t>(), 3);
    EXPECT_EQ(findEntry(metadata, "handleId"), nullptr); // only opens carry a handle

    HostOutcome saved = host.run(lane, saveRequest(handle, false), {}, 1);
    ASSERT_EQ(errorOf(saved), "");
    const std::string output(saved.sinks[0].begin(), saved.sinks[0].end());
    EXPECT_EQ(output.rfind("%PDF-1.7", 0), 0u);
    EXPECT_NE(output.find("\nxref\n"), std::string::npos);

    EXPECT_EQ(errorOf(host.run(lane, request("editorDispose", {{"handleId", EngineValue(handle)}}))), "");
    host.release(lane, opened.retained[0]);
    EXPECT_NE(errorOf(host.run(lane, request("editorGetMetadata", {{"handleId", EngineValue(handle)}}))), "");
}

TEST_F(NativeEngineTest, ForgetsTheChannelOfAFailedOpenAndOfAnyDisposeAnswer)
{
    // After each answer the host frees the buffer at once; AddressSanitizer catches any later touch.
    const auto garbage = shared(Bytes(4096, 'x'));
    HostOutcome failed = host.run(lane, request("open", {{"sourceLength", EngineValue(4096)}}), {retained(garbage)});
    EXPECT_NE(errorOf(failed), "");
    host.release(lane, failed.retained[0]);

    const auto pdf = shared(makeTestPdf(2));
    HostOutcome opened = host.run(lane, request("open", {{"sourceLength", EngineValue(std::int64_t(pdf->size()))}}),
                                  {retained(pdf)});
    const std::int32_t handle = handleOf(opened);
    EXPECT_NE(errorOf(host.run(lane, request("editorDispose", {{"handleId", EngineValue(handle)}}))), "")
        << "a document handle is not an editor";
    EXPECT_EQ(errorOf(host.run(lane, request("docDispose", {{"handleId", EngineValue(handle)}}))), "");
    host.release(lane, opened.retained[0]);

    // A channel released while its handle lives (a caller's mistake) is cut off, never read again.
    HostOutcome editor = host.run(lane, request("editorOpen", {{"sourceLength", EngineValue(std::int64_t(pdf->size()))}}),
                                  {retained(pdf)});
    const std::int32_t editorHandle = handleOf(editor);
    host.release(lane, editor.retained[0]);
    host.run(lane, saveRequest(editorHandle, true), {}, 1);
    EXPECT_EQ(errorOf(host.run(lane, request("editorDispose", {{"handleId", EngineValue(editorHandle)}}))), "");
}

TEST_F(NativeEngineTest, AFailingSourceFailsTheJobInsteadOfHanging)
{
    HostSource failing{shared(makeTestPdf(1)), true, true};
    HostOutcome outcome = host.run(lane, request("open", {{"sourceLength", EngineValue(1000)}}), {failing});
    EXPECT_NE(errorOf(outcome), "");
    host.release(lane, outcome.retained[0]);
}

TEST_F(NativeEngineTest, AnswersEveryJobOnceCancelledJobsWithStatusTwo)
{
    const auto pdf = shared(makeTestPdf(4));
    HostSource slow{pdf, true, false, std::chrono::milliseconds(30)};
    std::int64_t slowJob = 0;
    auto running = host.submit(lane, request("open", {{"sourceLength", EngineValue(std::int64_t(pdf->size()))}}), {slow}, 0,
                               &slowJob);
    std::vector<std::future<HostOutcome>> queued;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 6; ++i) {
        std::int64_t id = 0;
        queued.push_back(host.submit(lane, request("editorGetMetadata", {{"handleId", EngineValue(999'000 + i)}}), {}, 0, &id));
        ids.push_back(id);
    }
    for (int i = 0; i < 6; i += 2)
        host.cancel(lane, ids[i]);
    host.cancel(lane, slowJob); // cancelled while it reads: answered 2, no handle kept

    const HostOutcome first = running.get();
    EXPECT_EQ(first.reply, codec::encodeCancelledReply());
    host.release(lane, first.retained[0]);
    for (int i = 0; i < 6; ++i) {
        const HostOutcome outcome = queued[i].get();
        if (i % 2 == 0)
            EXPECT_EQ(outcome.reply, codec::encodeCancelledReply());
        else
            EXPECT_NE(errorOf(outcome), "");
    }
}

TEST_F(NativeEngineTest, AJobCancelledWhileItReadsAnswersTwoAndKeepsNoHandle)
{
    const auto pdf = shared(makeTestPdf(2));
    // Each read takes longer than the wait before the cancel, so the open cannot finish first.
    HostSource slow{pdf, true, false, std::chrono::milliseconds(300)};
    std::int64_t job = 0;
    auto running = host.submit(lane, request("editorOpen", {{"sourceLength", EngineValue(std::int64_t(pdf->size()))}}),
                               {slow}, 0, &job);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host.cancel(lane, job);
    const HostOutcome outcome = running.get();
    EXPECT_EQ(outcome.reply, codec::encodeCancelledReply());
    host.release(lane, outcome.retained[0]);
    host.cancel(lane, job); // after the answer: nothing happens
}

TEST_F(NativeEngineTest, LanesWorkInParallelOnTheirOwnDocuments)
{
    std::vector<std::thread> workers;
    std::atomic<int> good{0};
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([this, w, &good] {
            const std::int64_t own = host.spawnLane();
            const auto pdf = shared(makeTestPdf(2 + w));
            for (int round = 0; round < 3; ++round) {
                HostOutcome opened = host.run(
                    own, request("editorOpen", {{"sourceLength", EngineValue(std::int64_t(pdf->size()))}}), {retained(pdf)});
                const std::int32_t handle = handleOf(opened);
                HostOutcome saved = host.run(own, saveRequest(handle, round % 2 == 1), {}, 1);
                host.run(own, request("editorDispose", {{"handleId", EngineValue(handle)}}));
                host.release(own, opened.retained[0]);
                if (errorOf(saved).empty() && !saved.sinks[0].empty())
                    ++good;
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(good.load(), 12);
}

TEST_F(NativeEngineTest, RefusesMalformedRequestsWithAFailureReply)
{
    EXPECT_NE(errorOf(host.run(lane, Bytes{})), "");
    EXPECT_NE(errorOf(host.run(lane, Bytes{3, 'a', 'b'})), "");
    EXPECT_NE(errorOf(host.run(lane, request("noSuchOperation"))), "");
    EXPECT_NE(errorOf(host.run(lane, request("open"))), ""); // no source channel
    EXPECT_NE(errorOf(host.run(987'654, request("open"))), ""); // no such lane
}

} // namespace
} // namespace folioforge::test
