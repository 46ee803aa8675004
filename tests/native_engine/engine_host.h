#pragma once

// A plain C++ host for the engine library (no Qt): it loads the library by path, and one serving thread
// plays the app's main thread, answering channel callbacks and receiving replies in arrival order.

#include "engine_codec.h"
#include "folioforge.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace folioforge::test {

using codec::Bytes;

// Holds the reads of a source (or the chunks of a sink) unanswered while it is closed, as a caller whose
// disk or network stalls, and answers what it holds when it opens.
class ChannelGate {
public:
    explicit ChannelGate(bool open = false) : m_open(open) {}

    void close();
    // Answers every held request (their answers have arrived when this returns); later ones pass.
    void open();
    // True once `count` requests have been held since the gate was made.
    bool waitForHeldRequests(int count, std::chrono::milliseconds timeout);

private:
    friend class EngineHost;
    // Serving thread: holds `answer` and returns true while closed.
    bool hold(std::function<void()> answer);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open;
    int m_held = 0;
    std::vector<std::function<void()>> m_answers;
};

struct HostSource {
    std::shared_ptr<const Bytes> bytes;
    bool retain = false;
    bool failReads = false;
    std::shared_ptr<ChannelGate> gate;
};

struct HostOutcome {
    Bytes reply;
    std::vector<Bytes> sinks;
    std::vector<std::vector<std::size_t>> sinkChunks; // the length of every chunk each sink took
    std::vector<void*> retained; // buffers of retained sources, still owned by the host
};

class EngineHost {
public:
    static EngineHost& instance();

    std::int64_t spawnLane();
    // Submits a job; the future holds its reply once the serving thread has received it. `sinkGate` holds
    // the chunks of every sink.
    std::future<HostOutcome> submit(std::int64_t lane, const Bytes& request, std::vector<HostSource> sources = {},
                                    int sinkCount = 0, std::int64_t* jobId = nullptr,
                                    std::shared_ptr<ChannelGate> sinkGate = nullptr);
    HostOutcome run(std::int64_t lane, const Bytes& request, std::vector<HostSource> sources = {}, int sinkCount = 0);
    void cancel(std::int64_t lane, std::int64_t jobId);
    // Releases a retained channel and frees its buffer, as the app does after a dispose.
    void release(std::int64_t lane, void* buffer);

    std::size_t liveBuffers();
    // How many replies arrived for ports that had already been answered (must stay 0).
    int duplicateReplies();
    // How many requests arrived on a channel whose previous request was still unanswered (must stay 0).
    int overlappingRequests();
    // Test builds of the engine only: the next `count` thread starts (fault 0) or allocations (1) fail.
    void planFaults(int fault, int count);
    // Runs `work` on the serving thread, after everything posted before it.
    void runOnServingThread(std::function<void()> work);

private:
    EngineHost();
    ~EngineHost();

    struct Channel;
    struct Job;
    static void onChannel(void* buffer);
    static bool onReply(std::int64_t port, const std::uint8_t* message, std::int64_t length);
    void post(std::function<void()> work);
    void serve();
    void serveChannel(void* buffer);
    Channel& channelAt(void* buffer);
    void answerRead(void* buffer, std::int64_t offset, std::int64_t count);
    void answerWrite(void* buffer);
    void finishJob(std::int64_t port, Bytes reply);
    void freeChannel(void* buffer);
    // Frees the channel once the engine and every held answer are done with it.
    void freeWhenUnused(Channel& channel);

    void* m_library = nullptr;
    template <typename Fn>
    Fn symbol(const char* name);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::map<void*, std::unique_ptr<Channel>> m_channels;
    std::map<std::int64_t, std::unique_ptr<Job>> m_jobs;
    std::set<std::int64_t> m_answered;
    int m_duplicates = 0;
    int m_overlaps = 0;
    std::int64_t m_nextJob = 1;
    std::thread m_server;
};

// A small valid PDF with `pages` Letter pages and unfiltered content; `padding` spaces lengthen each
// page's content stream.
Bytes makeTestPdf(int pages, std::size_t padding = 0);
std::shared_ptr<const Bytes> shared(Bytes bytes);
// An opaque RGB PNG of one colour.
Bytes makeTestPng(std::uint32_t width, std::uint32_t height);

} // namespace folioforge::test
