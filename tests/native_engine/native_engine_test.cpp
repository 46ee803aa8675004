// The engine library on its own, driven through its C symbols by a plain C++ host. These tests also run
// under ThreadSanitizer (native/folioforge/tsan).

#include "engine_host.h"
#include "folioforge_channel_layout.h"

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

HostSource retained(std::shared_ptr<const Bytes> bytes) { return HostSource{std::move(bytes), true, false, nullptr}; }

// How long a test waits for something that should happen at once before it calls it a failure.
constexpr std::chrono::seconds kPatience{20};

Bytes openRequest(const Bytes& pdf)
{
    return request("editorOpen", {{"sourceLength", EngineValue(std::int64_t(pdf.size()))}});
}

// A saved document with its /ID blanked: qpdf makes a new one for every save.
std::string withoutDocumentId(const Bytes& saved)
{
    std::string text(saved.begin(), saved.end());
    const std::size_t at = text.rfind("/ID [");
    if (at != std::string::npos)
        text.erase(at, text.find(']', at) - at);
    return text;
}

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
        EXPECT_EQ(host.overlappingRequests(), 0);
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


TEST_F(NativeEngineTest, ASaveOfSomePagesWritesThoseAndLeavesTheEditorWhole)
{
    const auto pdf = shared(makeTestPdf(5));
    HostOutcome opened = host.run(lane, openRequest(*pdf), {retained(pdf)});
    const std::int32_t handle = handleOf(opened);
    const auto pageCountOf = [&](std::int32_t editor) {
        const EngineMap metadata = decoded(host.run(lane, request("editorGetMetadata", {{"handleId", EngineValue(editor)}})));
        return *findEntry(metadata, "pageCount")->get<std::int64_t>();
    };
    const auto saveOfPages = [&](std::vector<std::int32_t> pages, bool flatten = false) {
        EngineMap entries{{"handleId", EngineValue(handle)}, {"compress", EngineValue(false)},
                          {"pages", EngineValue(std::move(pages))}};
        if (flatten)
            entries.emplace_back("flattenForms", EngineValue(true));
        return host.run(lane, request("editorSave", entries), {}, 1);
    };
    struct Case {
        std::vector<std::int32_t> pages;
        bool flatten;
        std::int64_t savedPages; // 0: the save is refused
    };
    const Case cases[] = {{{3}, false, 1}, {{4, 0}, false, 2}, {{0, 1, 2, 3, 4}, false, 5}, {{5}, false, 0},
                          {{2, 2}, false, 0}, {{}, false, 0}, {{1}, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pages));
        HostOutcome saved = saveOfPages(c.pages, c.flatten);
        if (c.savedPages == 0) {
            EXPECT_NE(errorOf(saved), "");
        } else {
            ASSERT_EQ(errorOf(saved), "");
            const auto output = shared(saved.sinks[0]);
            HostOutcome reopened = host.run(lane, openRequest(*output), {retained(output)});
            EXPECT_EQ(pageCountOf(handleOf(reopened)), c.savedPages);
            EXPECT_EQ(errorOf(host.run(lane, request("editorDispose", {{"handleId", EngineValue(handleOf(reopened))}}))), "");
            host.release(lane, reopened.retained[0]);
        }
        EXPECT_EQ(pageCountOf(handle), 5) << "the editor lost pages to a save";
    }
    // The editor's page order is its own again: a save of everything writes the pages as they were.
    const Bytes everyPage = saveOfPages({0, 1, 2, 3, 4}).sinks[0];
    const Bytes whole = host.run(lane, saveRequest(handle, false), {}, 1).sinks[0];
    EXPECT_EQ(withoutDocumentId(everyPage), withoutDocumentId(whole));
    EXPECT_EQ(errorOf(host.run(lane, request("editorDispose", {{"handleId", EngineValue(handle)}}))), "");
    host.release(lane, opened.retained[0]);
}

TEST_F(NativeEngineTest, ASaveHandsOverFullChunksOnly)
{
    // Every crossing of a write channel wakes the caller's thread, so a save of many streams must not
    // hand over a short chunk after each of them.
    const auto pdf = shared(makeTestPdf(400, 1500));
    HostOutcome opened = host.run(lane, openRequest(*pdf), {retained(pdf)});
    const std::int32_t handle = handleOf(opened);
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "uncompressed");
        HostOutcome saved = host.run(lane, saveRequest(handle, compress), {}, 1);
        ASSERT_EQ(errorOf(saved), "");
        const std::vector<std::size_t>& chunks = saved.sinkChunks[0];
        ASSERT_EQ(chunks.size(), (saved.sinks[0].size() + layout::kWriteDataCapacity - 1) / layout::kWriteDataCapacity);
        for (std::size_t i = 0; i + 1 < chunks.size(); ++i)
            EXPECT_EQ(chunks[i], layout::kWriteDataCapacity) << "chunk " << i;
    }
    EXPECT_EQ(errorOf(host.run(lane, request("editorDispose", {{"handleId", EngineValue(handle)}}))), "");
    host.release(lane, opened.retained[0]);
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
    HostSource failing{shared(makeTestPdf(1)), true, true, nullptr};
    HostOutcome outcome = host.run(lane, request("open", {{"sourceLength", EngineValue(1000)}}), {failing});
    EXPECT_NE(errorOf(outcome), "");
    host.release(lane, outcome.retained[0]);
}

TEST_F(NativeEngineTest, AnswersEveryJobOnceCancelledJobsWithStatusTwo)
{
    const auto pdf = shared(makeTestPdf(4));
    auto stalled = std::make_shared<ChannelGate>();
    std::int64_t slowJob = 0;
    auto running = host.submit(lane, openRequest(*pdf), {HostSource{pdf, true, false, stalled}}, 0, &slowJob);
    std::vector<std::future<HostOutcome>> queued;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 6; ++i) {
        std::int64_t id = 0;
        queued.push_back(host.submit(lane, request("editorGetMetadata", {{"handleId", EngineValue(999'000 + i)}}), {}, 0, &id));
        ids.push_back(id);
    }
    ASSERT_TRUE(stalled->waitForHeldRequests(1, kPatience));
    for (int i = 0; i < 6; i += 2)
        host.cancel(lane, ids[i]);
    host.cancel(lane, slowJob); // cancelled while it reads: answered 2, no handle kept

    const HostOutcome first = running.get();
    EXPECT_EQ(first.reply, codec::encodeCancelledReply());
    stalled->open();
    host.release(lane, first.retained[0]);
    for (int i = 0; i < 6; ++i) {
        const HostOutcome outcome = queued[i].get();
        if (i % 2 == 0)
            EXPECT_EQ(outcome.reply, codec::encodeCancelledReply());
        else
            EXPECT_NE(errorOf(outcome), "");
    }
}

// A cancel reaches a job while its lane waits for the caller: the job is answered 2 at once, without the
// caller's answer, which arrives later and is taken without harm.
TEST_F(NativeEngineTest, ACancelledJobStopsWaitingOnItsChannel)
{
    const auto pdf = shared(makeTestPdf(2));
    struct Case {
        const char* name;
        bool holdSink; // else the source's reads are held
    };
    for (const Case c : {Case{"an open waiting on its source", false}, Case{"a save waiting on its sink", true}}) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<ChannelGate>();
        std::int32_t editor = 0;
        std::vector<void*> editorChannel;
        std::int64_t job = 0;
        std::future<HostOutcome> waiting;
        if (c.holdSink) {
            HostOutcome opened = host.run(lane, openRequest(*pdf), {retained(pdf)});
            editor = handleOf(opened);
            editorChannel = opened.retained;
            ASSERT_NE(editor, 0);
            waiting = host.submit(lane, saveRequest(editor, false), {}, 1, &job, gate);
        } else {
            waiting = host.submit(lane, openRequest(*pdf), {HostSource{pdf, true, false, gate}}, 0, &job);
        }
        ASSERT_TRUE(gate->waitForHeldRequests(1, kPatience));
        host.cancel(lane, job);
        const bool answeredWhileHeld = waiting.wait_for(kPatience) == std::future_status::ready;
        gate->open();
        EXPECT_TRUE(answeredWhileHeld) << "the cancel did not reach the waiting lane";
        const HostOutcome outcome = waiting.get();
        EXPECT_EQ(outcome.reply, codec::encodeCancelledReply());
        for (void* channel : outcome.retained)
            host.release(lane, channel);
        host.cancel(lane, job); // after the answer: nothing happens
        if (editor != 0) {
            EXPECT_EQ(errorOf(host.run(lane, request("editorDispose", {{"handleId", EngineValue(editor)}}))), "");
            host.release(lane, editorChannel[0]);
        }
    }
}

// A save cancelled while it reads its document leaves that read owed; the next save on the same editor
// waits for the late answer before it asks again, so it reads what it asks for.
TEST_F(NativeEngineTest, TheNextJobOnAChannelTakesTheLateAnswerOfACancelledOneFirst)
{
    // Larger than the source's block cache, so the save reads through the channel again.
    const auto pdf = shared(makeTestPdf(1, 3'000'000));
    auto gate = std::make_shared<ChannelGate>(true);
    HostOutcome editor = host.run(lane, openRequest(*pdf), {HostSource{pdf, true, false, gate}});
    const std::int32_t handle = handleOf(editor);
    ASSERT_NE(handle, 0);
    const Bytes expected = host.run(lane, saveRequest(handle, false), {}, 1).sinks.at(0);

    gate->close();
    std::int64_t job = 0;
    auto cancelled = host.submit(lane, saveRequest(handle, false), {}, 1, &job);
    ASSERT_TRUE(gate->waitForHeldRequests(1, kPatience));
    host.cancel(lane, job);
    ASSERT_EQ(cancelled.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(cancelled.get().reply, codec::encodeCancelledReply());

    auto next = host.submit(lane, saveRequest(handle, false), {}, 1);
    // While the late answer is owed, the channel takes no other request.
    EXPECT_FALSE(gate->waitForHeldRequests(2, std::chrono::milliseconds(500)));
    gate->open();
    const HostOutcome saved = next.get();
    ASSERT_EQ(errorOf(saved), "");
    EXPECT_TRUE(withoutDocumentId(saved.sinks.at(0)) == withoutDocumentId(expected)) << "the save read the wrong bytes";

    EXPECT_EQ(errorOf(host.run(lane, request("editorDispose", {{"handleId", EngineValue(handle)}}))), "");
    host.release(lane, editor.retained[0]);
}

// Thread starts and allocations that fail, planned through the engine's test hook, end as answers: a lane
// that cannot start is reported by lane_spawn, a job that cannot be built or whose deflate cannot
// allocate is answered with a failure, and deflate helpers that cannot start leave their work to the
// lane. The process goes on in every case.
TEST_F(NativeEngineTest, FailedThreadStartsAndAllocationsEndAsAnswers)
{
    constexpr int threadStart = 0;
    constexpr int allocation = 1;
    host.planFaults(threadStart, 1);
    EXPECT_EQ(host.spawnLane(), 0);
    EXPECT_GT(host.spawnLane(), 0);

    host.planFaults(allocation, 1);
    EXPECT_EQ(errorOf(host.run(lane, request("editorGetMetadata", {{"handleId", EngineValue(1)}}))), "out of memory");
    host.planFaults(allocation, 0);

    const auto pdf = shared(makeTestPdf(1));
    HostOutcome editor = host.run(lane, openRequest(*pdf), {retained(pdf)});
    const std::int32_t handle = handleOf(editor);
    ASSERT_NE(handle, 0);
    // Large enough for the stamp's colour plane to be deflated in several chunks.
    const auto png = shared(makeTestPng(1200, 900));
    const Bytes stamp = request("editorMutate", {{"handleId", EngineValue(handle)},
                                                 {"editOp", EngineValue("addImageStamp")},
                                                 {"sourceLength", EngineValue(std::int64_t(png->size()))},
                                                 {"x", EngineValue(0.0)},
                                                 {"y", EngineValue(0.0)},
                                                 {"width", EngineValue(120.0)},
                                                 {"height", EngineValue(90.0)}});

    host.planFaults(threadStart, 64);
    EXPECT_EQ(errorOf(host.run(lane, stamp, {HostSource{png, false, false, nullptr}})), "") << "deflate helpers that cannot start";
    host.planFaults(threadStart, 0);

    // The plan is made while the job waits for its image, so the deflate meets it, not the submission.
    auto gate = std::make_shared<ChannelGate>();
    auto stamping = host.submit(lane, stamp, {HostSource{png, false, false, gate}});
    ASSERT_TRUE(gate->waitForHeldRequests(1, kPatience));
    host.planFaults(allocation, 1);
    gate->open();
    EXPECT_EQ(errorOf(stamping.get()), "std::bad_alloc");
    host.planFaults(allocation, 0);

    EXPECT_EQ(errorOf(host.run(lane, saveRequest(handle, true), {}, 1)), "");
    EXPECT_EQ(errorOf(host.run(lane, request("editorDispose", {{"handleId", EngineValue(handle)}}))), "");
    host.release(lane, editor.retained[0]);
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
