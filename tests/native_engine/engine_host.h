#pragma once

// A plain C++ host for the engine library (no Qt): it loads the library by path, and one serving thread
// plays the app's main thread, answering channel callbacks and receiving replies in arrival order.

#include "engine_codec.h"
#include "folioforge.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

struct HostSource {
    std::shared_ptr<const Bytes> bytes;
    bool retain = false;
    bool failReads = false;
    std::chrono::milliseconds delayPerRead{0};
};

struct HostOutcome {
    Bytes reply;
    std::vector<Bytes> sinks;
    std::vector<void*> retained; // buffers of retained sources, still owned by the host
};

class EngineHost {
public:
    static EngineHost& instance();

    std::int64_t spawnLane();
    // Submits a job; the future holds its reply once the serving thread has received it.
    std::future<HostOutcome> submit(std::int64_t lane, const Bytes& request, std::vector<HostSource> sources = {},
                                    int sinkCount = 0, std::int64_t* jobId = nullptr);
    HostOutcome run(std::int64_t lane, const Bytes& request, std::vector<HostSource> sources = {}, int sinkCount = 0);
    void cancel(std::int64_t lane, std::int64_t jobId);
    // Releases a retained channel and frees its buffer, as the app does after a dispose.
    void release(std::int64_t lane, void* buffer);

    std::size_t liveBuffers();
    // How many replies arrived for ports that had already been answered (must stay 0).
    int duplicateReplies();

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
    void finishJob(std::int64_t port, Bytes reply);
    void freeChannel(void* buffer);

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
    std::int64_t m_nextJob = 1;
    std::thread m_server;
};

// A small valid PDF with `pages` Letter pages and unfiltered content.
Bytes makeTestPdf(int pages);
std::shared_ptr<const Bytes> shared(Bytes bytes);

} // namespace folioforge::test
