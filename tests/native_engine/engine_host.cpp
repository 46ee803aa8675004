/*
 * Runs engine jobs for the tests and answers the engine's channel requests from one serving
 * thread. submit() builds a channel per source and sink, registers them with the job and calls the
 * engine. The engine's callbacks only queue work; the serving thread then copies bytes in or out
 * of the channel buffer and signals the engine. The reply comes through the same queue and ends in
 * finishJob(), which gives up the channels and fulfils the future. m_mutex guards the queue, the
 * maps and the counters, while a registered channel's fields belong to the serving thread.
 */
#include "engine_host.h"

#include "folioforge_channel_layout.h"

#include <dlfcn.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#ifndef FOLIOFORGE_LIBRARY_PATH
#error "FOLIOFORGE_LIBRARY_PATH must name the engine library"
#endif

namespace folioforge::test {

// Serving thread only, once registered.
struct EngineHost::Channel {
    bool isRead = true;
    void* buffer = nullptr;
    HostSource source;
    // Points into the owning Job, as does chunks, so neither vector there may be resized once
    // channels exist.
    Bytes* sink = nullptr;
    std::vector<std::size_t>* chunks = nullptr;
    std::shared_ptr<ChannelGate> gate;
    // Answers parked in the gate. They capture this channel and its buffer, so freeWhenUnused()
    // keeps both while the count is above zero.
    int heldAnswers = 0;
    // Set when a request arrives and cleared when its answer starts. A request that finds it set
    // is counted as an overlap.
    bool awaitingAnswer = false;
    bool freed = false; // by the engine's side; the memory goes once no held answer needs it
};

void ChannelGate::close()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
}

// Must not be called on the serving thread: it waits for work that only that thread can run.
void ChannelGate::open()
{
    std::vector<std::function<void()>> answers;
    {
        std::lock_guard lock(m_mutex);
        // Opening and emptying the list happen under one lock, so hold() cannot add an answer
        // after the swap that nobody would run.
        m_open = true;
        answers.swap(m_answers);
    }
    for (auto& answer : answers)
        EngineHost::instance().runOnServingThread(std::move(answer));
    // The queue is first in, first out with a single worker, so once this marker runs, the answers
    // posted above have run too.
    std::promise<void> delivered;
    EngineHost::instance().runOnServingThread([&delivered] { delivered.set_value(); });
    delivered.get_future().wait();
}

bool ChannelGate::waitForHeldRequests(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // m_held only grows, so requests held before this call count, even if they have been answered
    // since. A timeout gives false.
    return m_changed.wait_for(lock, timeout, [this, count] { return m_held >= count; });
}

bool ChannelGate::hold(std::function<void()> answer)
{
    {
        std::lock_guard lock(m_mutex);
        // On false the answer is not stored, and the caller has to run it itself.
        if (m_open)
            return false;
        m_answers.push_back(std::move(answer));
        ++m_held;
    }
    m_changed.notify_all();
    return true;
}

// The lists run in parallel by index: retained[i] belongs to reads[i], and sinks[i] and
// sinkChunks[i] belong to writes[i].
struct EngineHost::Job {
    std::promise<HostOutcome> done;
    std::vector<void*> reads;
    std::vector<bool> retained;
    std::vector<void*> writes;
    std::vector<Bytes> sinks;
    std::vector<std::vector<std::size_t>> sinkChunks;
};

EngineHost& EngineHost::instance()
{
    static EngineHost host;
    return host;
}

EngineHost::EngineHost()
{
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails at load and
    // not in the middle of a job. RTLD_LOCAL keeps its symbols out of the global scope, so they
    // are reached through this handle.
    m_library = dlopen(FOLIOFORGE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        throw std::runtime_error(std::string("cannot load the engine: ") + dlerror());
    symbol<void (*)(folioforge_reply_poster)>("engine_register_reply_poster")(&EngineHost::onReply);
    // Started last, because an exception thrown above while the thread was running would destroy a
    // joinable std::thread and end the process.
    m_server = std::thread([this] { serve(); });
}

EngineHost::~EngineHost()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so that serve() cannot check the flag, miss the change and then sleep
        // through the notification.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_server.join();
}

// The caller states the function type and nothing checks it against the library, so each Fn must
// match the engine's declaration exactly.
template <typename Fn>
Fn EngineHost::symbol(const char* name)
{
    void* found = dlsym(m_library, name);
    if (!found)
        throw std::runtime_error(std::string("engine symbol missing: ") + name);
    return reinterpret_cast<Fn>(found);
}

void EngineHost::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void EngineHost::serve()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            // The wait also ends on m_stopping, but the thread leaves only when the queue is
            // empty, so work posted before the stop still runs.
            if (m_work.empty())
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        // Runs without the lock, since the work takes m_mutex itself and std::mutex is not
        // recursive.
        work();
    }
}

// Does no work on the calling thread, so the engine never waits here for an answer.
void EngineHost::onChannel(void* buffer)
{
    instance().post([buffer] { instance().serveChannel(buffer); });
}

bool EngineHost::onReply(std::int64_t port, const std::uint8_t* message, std::int64_t length)
{
    // Copied now because the work runs after this callback has returned, when the engine's message
    // may be gone.
    Bytes copy(message, message + length);
    instance().post([port, copy = std::move(copy)]() mutable { instance().finishJob(port, std::move(copy)); });
    return true;
}

void EngineHost::serveChannel(void* buffer)
{
    Channel* channel;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_channels.find(buffer);
        // A callback may still be queued when its channel is freed; it is then dropped.
        if (found == m_channels.end())
            return;
        // The pointer stays good after the lock is released, because channels are erased only on
        // the serving thread, which is the one running this.
        channel = found->second.get();
    }
    if (channel->awaitingAnswer) {
        std::lock_guard lock(m_mutex);
        ++m_overlaps;
    }
    channel->awaitingAnswer = true;
    using namespace layout;
    // The request is read when it arrives, as the app does, whatever the buffer holds by the time it is
    // answered.
    std::function<void()> answer;
    if (channel->isRead) {
        const std::int64_t offset = loadI64(buffer, kReadRequestOffsetAt);
        const std::int64_t count = loadI64(buffer, kReadRequestCountAt);
        answer = [this, buffer, offset, count] { answerRead(buffer, offset, count); };
    } else {
        answer = [this, buffer] { answerWrite(buffer); };
    }
    if (channel->gate) {
        // Counted before the gate takes the answer and taken back below if the gate is open, so a
        // parked answer is always included.
        ++channel->heldAnswers;
        const bool held = channel->gate->hold([this, channel, answer] {
            answer();
            --channel->heldAnswers;
            // Must come last: if the job ended while the answer was parked, this call destroys the
            // channel.
            freeWhenUnused(*channel);
        });
        if (held)
            return;
        --channel->heldAnswers;
    }
    answer();
}

// Throws std::out_of_range for an unregistered buffer. The reference outlives the lock for the
// same reason as in serveChannel().
EngineHost::Channel& EngineHost::channelAt(void* buffer)
{
    std::lock_guard lock(m_mutex);
    return *m_channels.at(buffer);
}

void EngineHost::answerRead(void* buffer, std::int64_t offset, std::int64_t count)
{
    using namespace layout;
    Channel& channel = channelAt(buffer);
    channel.awaitingAnswer = false;
    const HostSource& source = channel.source;
    if (source.failReads) {
        orFlags(buffer, kReadFlagsAt, kFlagClientFailed);
    } else {
        const auto size = static_cast<std::int64_t>(source.bytes->size());
        // Clamped to the source: with 100 bytes, offset 90 and count 50 give 10 bytes, and offset
        // 120 gives none.
        offset = std::clamp<std::int64_t>(offset, 0, size);
        count = std::clamp<std::int64_t>(count, 0, size - offset);
        std::memcpy(static_cast<std::uint8_t*>(buffer) + kReadHeaderSize, source.bytes->data() + offset,
                    static_cast<std::size_t>(count));
        storeI64(buffer, kReadResponseLengthAt, count);
        // Raised after the bytes and the length are stored, so the flag does not announce an
        // answer that is still incomplete.
        orFlags(buffer, kReadFlagsAt, kFlagReadReady);
    }
    symbol<void (*)(void*)>("channel_signal_read")(buffer);
}

void EngineHost::answerWrite(void* buffer)
{
    using namespace layout;
    Channel& channel = channelAt(buffer);
    channel.awaitingAnswer = false;
    Bytes* sink = channel.sink;
    const auto length = static_cast<std::size_t>(loadI64(buffer, kWriteChunkLengthAt));
    const auto* data = static_cast<const std::uint8_t*>(buffer) + kWriteHeaderSize;
    // Copied before the chunk is marked as taken, because after that the engine may reuse the
    // buffer. Chunks of 4096 and 100 bytes leave a sink of 4196 bytes and the lengths {4096, 100}.
    sink->insert(sink->end(), data, data + length);
    channel.chunks->push_back(length);
    orFlags(buffer, kWriteFlagsAt, kFlagWriteTaken);
    symbol<void (*)(void*)>("channel_signal_write")(buffer);
}

// Marks the engine's side as finished. The memory itself goes now or, if the gate holds answers,
// after the last of them has run.
void EngineHost::freeChannel(void* buffer)
{
    Channel* channel;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_channels.find(buffer);
        if (found == m_channels.end())
            return;
        channel = found->second.get();
    }
    channel->freed = true;
    freeWhenUnused(*channel);
}

void EngineHost::freeWhenUnused(Channel& channel)
{
    if (!channel.freed || channel.heldAnswers > 0)
        return;
    // Both values are copied out first because the erase below destroys the object that channel
    // refers to.
    void* buffer = channel.buffer;
    const bool isRead = channel.isRead;
    {
        std::lock_guard lock(m_mutex);
        // Leaves the map before the memory is released, so a callback still in the queue finds no
        // entry and does not touch the buffer.
        m_channels.erase(buffer);
    }
    if (isRead)
        symbol<void (*)(void*)>("channel_destroy_read")(buffer);
    else
        symbol<void (*)(void*)>("channel_destroy_write")(buffer);
    std::free(buffer);
}

void EngineHost::finishJob(std::int64_t port, Bytes reply)
{
    std::unique_ptr<Job> job;
    {
        std::lock_guard lock(m_mutex);
        // insert() reports false for a port seen before, so a second reply is counted and dropped
        // before it can reach the job table.
        if (!m_answered.insert(port).second) {
            ++m_duplicates;
            return;
        }
        auto found = m_jobs.find(port);
        if (found == m_jobs.end())
            return;
        job = std::move(found->second);
        m_jobs.erase(found);
    }
    HostOutcome outcome;
    outcome.reply = std::move(reply);
    for (std::size_t i = 0; i < job->reads.size(); ++i) {
        // A retained buffer stays registered and is handed to the caller, who gives it back
        // through release().
        if (job->retained[i])
            outcome.retained.push_back(job->reads[i]);
        else
            freeChannel(job->reads[i]);
    }
    for (void* buffer : job->writes)
        freeChannel(buffer);
    outcome.sinks = std::move(job->sinks);
    outcome.sinkChunks = std::move(job->sinkChunks);
    // Comes after the channels are given up, so a liveBuffers() call made once the future is ready
    // counts only retained buffers and those with held answers, as far as this job goes.
    job->done.set_value(std::move(outcome));
}

std::int64_t EngineHost::spawnLane() { return symbol<std::int64_t (*)()>("lane_spawn")(); }

std::future<HostOutcome> EngineHost::submit(std::int64_t lane, const Bytes& request, std::vector<HostSource> sources,
                                            int sinkCount, std::int64_t* jobIdOut, std::shared_ptr<ChannelGate> sinkGate)
{
    auto job = std::make_unique<Job>();
    // Sized once before any channel exists, because the channels keep pointers to these elements.
    // Moving the unique_ptr later leaves the Job itself in place.
    job->sinks.resize(static_cast<std::size_t>(sinkCount));
    job->sinkChunks.resize(static_cast<std::size_t>(sinkCount));
    std::vector<folioforge_channel_callback> readCallbacks, writeCallbacks;
    std::vector<std::int64_t> lengths;
    std::vector<std::uint8_t> retainFlags;
    std::int64_t jobId;
    {
        std::lock_guard lock(m_mutex);
        jobId = m_nextJob++;
    }
    for (auto& source : sources) {
        void* buffer = std::malloc(layout::kReadBufferSize);
        symbol<void (*)(void*)>("channel_init_read")(buffer);
        job->reads.push_back(buffer);
        job->retained.push_back(source.retain);
        readCallbacks.push_back(&EngineHost::onChannel);
        // A source may come without bytes; the engine is then told a length of 0.
        lengths.push_back(static_cast<std::int64_t>(source.bytes ? source.bytes->size() : 0));
        retainFlags.push_back(source.retain ? 1 : 0);
        auto channel = std::make_unique<Channel>();
        channel->buffer = buffer;
        channel->source = source;
        channel->gate = source.gate;
        std::lock_guard lock(m_mutex);
        m_channels.emplace(buffer, std::move(channel));
    }
    for (int i = 0; i < sinkCount; ++i) {
        void* buffer = std::malloc(layout::kWriteBufferSize);
        symbol<void (*)(void*)>("channel_init_write")(buffer);
        job->writes.push_back(buffer);
        writeCallbacks.push_back(&EngineHost::onChannel);
        auto channel = std::make_unique<Channel>();
        channel->isRead = false;
        channel->buffer = buffer;
        channel->sink = &job->sinks[static_cast<std::size_t>(i)];
        channel->chunks = &job->sinkChunks[static_cast<std::size_t>(i)];
        channel->gate = sinkGate;
        std::lock_guard lock(m_mutex);
        m_channels.emplace(buffer, std::move(channel));
    }
    // The future and the buffer lists are taken before the job moves into the map. From then on
    // the local pointer is null, and a quick reply may destroy the Job before lane_submit returns.
    std::future<HostOutcome> result = job->done.get_future();
    const std::vector<void*> reads = job->reads, writes = job->writes;
    {
        std::lock_guard lock(m_mutex);
        // Registered before the engine is called, since a reply to an unknown port would be
        // dropped and the future would never become ready.
        m_jobs.emplace(jobId, std::move(job)); // the job id is its reply port
    }
    if (jobIdOut)
        *jobIdOut = jobId;
    using Submit = void (*)(int64_t, int64_t, const uint8_t*, int32_t, int32_t, void* const*,
                            const folioforge_channel_callback*, const int64_t*, const uint8_t*, int32_t, void* const*,
                            const folioforge_channel_callback*, int64_t);
    symbol<Submit>("lane_submit")(lane, jobId, request.data(), static_cast<std::int32_t>(request.size()),
                                  static_cast<std::int32_t>(reads.size()), reads.data(), readCallbacks.data(),
                                  lengths.data(), retainFlags.data(), static_cast<std::int32_t>(writes.size()),
                                  writes.data(), writeCallbacks.data(), jobId);
    return result;
}

HostOutcome EngineHost::run(std::int64_t lane, const Bytes& request, std::vector<HostSource> sources, int sinkCount)
{
    auto future = submit(lane, request, std::move(sources), sinkCount);
    // After a timeout the job and its channels stay registered, so a late reply is still handled
    // normally.
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        throw std::runtime_error("the engine did not answer within a minute");
    return future.get();
}

void EngineHost::cancel(std::int64_t lane, std::int64_t jobId)
{
    symbol<void (*)(int64_t, int64_t)>("lane_job_cancel")(lane, jobId);
}

void EngineHost::release(std::int64_t lane, void* buffer)
{
    // The engine lets go first. The buffer is then freed on the serving thread, behind any
    // callback already queued for it. As with ChannelGate::open(), calling this on that thread
    // would block forever.
    symbol<void (*)(int64_t, void*)>("lane_channel_release")(lane, buffer);
    std::promise<void> freed;
    runOnServingThread([this, buffer, &freed] {
        freeChannel(buffer);
        freed.set_value();
    });
    freed.get_future().wait();
}

void EngineHost::runOnServingThread(std::function<void()> work) { post(std::move(work)); }

void EngineHost::planFaults(int fault, int count)
{
    symbol<void (*)(int32_t, int32_t)>("folioforge_plan_faults")(fault, count);
}

// Counts registered channels, including retained ones and those kept alive by a closed gate.
std::size_t EngineHost::liveBuffers()
{
    std::lock_guard lock(m_mutex);
    return m_channels.size();
}

int EngineHost::duplicateReplies()
{
    std::lock_guard lock(m_mutex);
    return m_duplicates;
}

int EngineHost::overlappingRequests()
{
    std::lock_guard lock(m_mutex);
    return m_overlaps;
}

// Objects are numbered from 1: the catalogue, the page tree, the pages, then their contents. With
// two pages, the pages are 3 and 4 and their contents 5 and 6, which is why a content reference is
// 3 + pages + i.
Bytes makeTestPdf(int pages, std::size_t padding)
{
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    const std::string content = "BT /F1 12 Tf 72 720 Td (native engine) Tj ET\n" + std::string(padding, ' ');
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                          std::to_string(3 + pages + i) + " 0 R >>");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t n = 0; n < objects.size(); ++n) {
        // Taken before the object is written, because the cross-reference table needs the position
        // of its first byte.
        offsets.push_back(out.size());
        out += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // One more than the objects written, for the free entry 0 that heads the table.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (std::size_t offset : offsets) {
        // An entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter, a space and the newline. Dropping the space at the end would break the table.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return Bytes(out.begin(), out.end());
}

std::shared_ptr<const Bytes> shared(Bytes bytes) { return std::make_shared<const Bytes>(std::move(bytes)); }

namespace {

void putBigEndian32(Bytes& out, std::uint32_t value)
{
    // Highest byte first: 258 is written as 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putPngChunk(Bytes& out, const char* type, const Bytes& data)
{
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    // Marks the start of the type, because the CRC covers type and data but not the length before
    // them.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    putBigEndian32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

Bytes makeTestPng(std::uint32_t width, std::uint32_t height)
{
    Bytes header;
    putBigEndian32(header, width);
    putBigEndian32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace
    Bytes rows;
    // Each row takes one filter byte and three bytes per pixel, so a 2 by 2 image needs 14.
    // Widening to size_t first keeps the product from overflowing 32 bits.
    rows.reserve(std::size_t{height} * (1 + 3 * std::size_t{width}));
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0); // no filter
        for (std::uint32_t x = 0; x < width; ++x)
            rows.insert(rows.end(), {0xC0, 0x20, 0x20});
    }
    // Starts as the worst-case size; compress() replaces it with the size really written, and the
    // resize below cuts off the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(packedSize);
    if (compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size())) != Z_OK)
        throw std::runtime_error("cannot make the test PNG");
    packed.resize(packedSize);

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putPngChunk(png, "IHDR", header);
    putPngChunk(png, "IDAT", packed);
    // The closing chunk has no data, but its zero length, type and CRC are still written.
    putPngChunk(png, "IEND", {});
    return png;
}

} // namespace folioforge::test
