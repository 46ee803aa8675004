#include "engine/pdf_engine_client.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "checked_narrow.h"
#include "folioforge_channel_layout.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>

namespace dorvalink::engine {

namespace codec = folioforge::codec;
namespace layout = folioforge::layout;

namespace {

// Hands engine callbacks and replies, which arrive on lane threads, to the main thread. Handlers are
// registered and looked up on the main thread only.
class EngineRelay : public QObject {
public:
    QHash<void*, std::function<void()>> channelHandlers;
    QHash<std::int64_t, std::function<void(codec::Bytes)>> replyHandlers;

    static EngineRelay& instance()
    {
        static EngineRelay* relay = [] {
            auto* created = new EngineRelay();
            if (auto* app = QCoreApplication::instance())
                created->setParent(app);
            std::lock_guard lock(mutex());
            live() = created;
            return created;
        }();
        return *relay;
    }

    ~EngineRelay() override
    {
        {
            std::lock_guard lock(mutex());
            live() = nullptr;
        }
        // Unanswered jobs keep their client's core through their handlers; it goes here, while the
        // channel handlers it tidies up still exist.
        auto unanswered = std::move(replyHandlers);
        unanswered.clear();
    }

    // Any thread. False once the relay is gone (the application is shutting down).
    static bool post(std::function<void()> handler)
    {
        std::lock_guard lock(mutex());
        if (!live())
            return false;
        QMetaObject::invokeMethod(live(), std::move(handler), Qt::QueuedConnection);
        return true;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static EngineRelay*& live()
    {
        static EngineRelay* relay = nullptr;
        return relay;
    }
};

// Called by the engine on a lane thread: nothing may unwind into it. Should the handler not be queued
// (memory exhausted), the job waits on its channel until it is cancelled.
// Handlers are found by buffer address, and a freed buffer's address may come back for a new channel. That
// is safe because every post goes through one queue in the order it was made: a lane posts a channel's
// last callback before its job's reply, the reply's handler is what frees the channel, so no callback of a
// freed channel is still queued when its address is reused. Keep the posts in that one ordered queue.
void onChannelCallback(void* buffer) noexcept
{
    try {
        EngineRelay::post([buffer] {
            auto& handlers = EngineRelay::instance().channelHandlers;
            if (auto found = handlers.find(buffer); found != handlers.end())
                found.value()();
        });
    } catch (...) {
    }
}

bool postReply(std::int64_t port, const std::uint8_t* message, std::int64_t length) noexcept
{
    try {
        codec::Bytes copy(message, message + std::max<std::int64_t>(length, 0));
        return EngineRelay::post([port, copy = std::move(copy)]() mutable {
            auto handler = EngineRelay::instance().replyHandlers.take(port);
            if (handler)
                handler(std::move(copy));
        });
    } catch (...) {
        return false;
    }
}

std::int64_t nextReplyPort()
{
    static std::int64_t next = 1; // main thread only
    return next++;
}

enum class ChannelKind { read, write };

// The native memory of one channel, set up for the engine. It is destroyed and freed when its last owner
// lets go: the job or lane that holds the channel, or a read or write still being served after the
// engine stopped waiting for it (its job was cancelled).
class ChannelMemory {
public:
    ChannelMemory(std::shared_ptr<EngineLibrary> library, ChannelKind kind)
        : m_library(std::move(library)), m_kind(kind),
          m_buffer(std::malloc(kind == ChannelKind::read ? layout::kReadBufferSize : layout::kWriteBufferSize))
    {
        if (!m_buffer)
            throw std::bad_alloc();
        try {
            if (kind == ChannelKind::read)
                m_library->channelInitRead(m_buffer);
            else
                m_library->channelInitWrite(m_buffer);
        } catch (...) {
            std::free(m_buffer);
            throw;
        }
    }

    ~ChannelMemory()
    {
        callEngine(&EngineLibrary::channelDestroyRead, &EngineLibrary::channelDestroyWrite, "destroyed");
        std::free(m_buffer);
    }

    ChannelMemory(const ChannelMemory&) = delete;
    ChannelMemory& operator=(const ChannelMemory&) = delete;

    void* buffer() const { return m_buffer; }

    // Tells the lane thread its read was served or its chunk taken.
    void signal() { callEngine(&EngineLibrary::channelSignalRead, &EngineLibrary::channelSignalWrite, "signalled"); }

private:
    using ChannelCall = void (EngineLibrary::*)(void* buffer);

    // The read or the write form of a channel call; a failure (the symbol is missing) is only logged.
    void callEngine(ChannelCall onRead, ChannelCall onWrite, const char* what) noexcept
    {
        try {
            (m_library.get()->*(m_kind == ChannelKind::read ? onRead : onWrite))(m_buffer);
        } catch (const std::exception& error) {
            qWarning("Engine channel not %s: %s", what, error.what());
        }
    }

    std::shared_ptr<EngineLibrary> m_library;
    ChannelKind m_kind;
    void* m_buffer;
};

using ChannelMemoryPtr = std::shared_ptr<ChannelMemory>;

QCoro::Task<void> serveRead(ChannelMemoryPtr memory, std::shared_ptr<DataSource> source)
{
    void* buffer = memory->buffer();
    try {
        const std::int64_t offset = layout::loadI64(buffer, layout::kReadRequestOffsetAt);
        const std::int64_t count = std::clamp<std::int64_t>(layout::loadI64(buffer, layout::kReadRequestCountAt), 0,
                                                            static_cast<std::int64_t>(layout::kReadDataCapacity));
        const QByteArray bytes = co_await source->readAt(offset, count);
        const auto delivered = std::min<std::int64_t>(bytes.size(), count);
        std::memcpy(static_cast<std::uint8_t*>(buffer) + layout::kReadHeaderSize, bytes.constData(),
                    static_cast<std::size_t>(delivered));
        layout::storeI64(buffer, layout::kReadResponseLengthAt, delivered);
        layout::orFlags(buffer, layout::kReadFlagsAt, layout::kFlagReadReady);
    } catch (...) {
        layout::orFlags(buffer, layout::kReadFlagsAt, layout::kFlagClientFailed);
    }
    memory->signal();
}

QCoro::Task<void> takeWrite(ChannelMemoryPtr memory, std::shared_ptr<DataSink> sink)
{
    void* buffer = memory->buffer();
    try {
        const std::int64_t length = std::clamp<std::int64_t>(layout::loadI64(buffer, layout::kWriteChunkLengthAt), 0,
                                                             static_cast<std::int64_t>(layout::kWriteDataCapacity));
        // A copy, so that the engine may reuse its buffer as soon as it is signalled.
        QByteArray chunk(reinterpret_cast<const char*>(buffer) + layout::kWriteHeaderSize,
                         static_cast<qsizetype>(length));
        co_await sink->write(std::move(chunk));
        layout::orFlags(buffer, layout::kWriteFlagsAt, layout::kFlagWriteTaken);
    } catch (...) {
        layout::orFlags(buffer, layout::kWriteFlagsAt, layout::kFlagClientFailed);
    }
    memory->signal();
}

struct Channel {
    ChannelMemoryPtr memory;
    std::shared_ptr<DataSource> source;
    void* buffer() const { return memory->buffer(); }
};

struct WriteChannel {
    ChannelMemoryPtr memory;
    std::shared_ptr<DataSink> sink;
};

struct JobResult {
    codec::Bytes reply;
    std::map<int, Channel*> retained; // by source index
};

struct NativeJob {
    std::int64_t id = 0;
    std::int64_t port = 0;
    std::set<int> retain;
    std::vector<std::unique_ptr<Channel>> reads;
    std::vector<WriteChannel> writes;
    codec::Bytes request;
    std::vector<void*> readBuffers;
    std::vector<EngineChannelCallback> readCallbacks;
    std::vector<std::int64_t> sourceLengths;
    std::vector<std::uint8_t> retainFlags;
    std::vector<void*> writeBuffers;
    std::vector<EngineChannelCallback> writeCallbacks;
    SharedPromise<JobResult> done;
};

struct Lane {
    std::int64_t id = 0;
    int running = 0;
    std::map<std::int64_t, std::unique_ptr<NativeJob>> pending;
    std::map<void*, std::unique_ptr<Channel>> retained;
};

struct Route {
    Lane* lane;
    std::int32_t engineHandle;
};

struct SubmitResult {
    codec::Bytes reply;
    std::map<int, std::int64_t> channelIds; // by source index
};

} // namespace

// Everything the client knows, shared by the client and by every request and reply handler in flight, so
// that an answer arriving after the client is gone still finds its lane, job and channels.
struct PdfEngineClient::Core : std::enable_shared_from_this<PdfEngineClient::Core> {
    Core(std::shared_ptr<EngineLibrary> engineLibrary, int laneLimit)
        : library(std::move(engineLibrary)), maxLanes(laneLimit)
    {
    }
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    static QCoro::Task<SubmitResult> submitEngineRequest(std::shared_ptr<Core> core, codec::Bytes request,
                                                         std::vector<std::shared_ptr<DataSource>> sources,
                                                         std::vector<std::shared_ptr<DataSink>> sinks,
                                                         std::set<int> retain, EngineCancelTokenPtr token);
    static QCoro::Task<RetainingReply> runRequest(std::shared_ptr<Core> core, EngineOp op, EngineMap request,
                                                  std::vector<std::shared_ptr<DataSource>> sources,
                                                  std::vector<std::shared_ptr<DataSink>> sinks, std::set<int> retain,
                                                  EngineCancelTokenPtr token);
    void submitLaneJob(Lane& lane, std::int64_t jobId, const codec::Bytes& request,
                       const std::vector<std::shared_ptr<DataSource>>& sources,
                       const std::vector<std::shared_ptr<DataSink>>& sinks, const std::set<int>& retain,
                       SharedPromise<JobResult> done);
    // The lane for a request without a known handle; StateError when no lane runs and none can start.
    Lane& chooseLane();
    // The new lane, or none when the engine could not start one.
    Lane* spawnLane();
    void releaseChannel(Lane& lane, Channel* channel);
    void finishLaneJob(NativeJob& job);
    // The client is going: every job in flight is cancelled and no new one starts.
    void detach() noexcept;

    std::shared_ptr<EngineLibrary> library;
    int maxLanes;
    bool detached = false;
    bool posterRegistered = false; // once per library: the app has one
    std::vector<std::unique_ptr<Lane>> lanes;
    std::int64_t nextJobId = 1;
    std::int32_t nextHandle = 1;
    std::int64_t nextChannelId = 1;
    int openRequests = 0;
    std::int64_t uiThreadCrossings = 0;
    QHash<std::int32_t, Route> routes;
    std::map<std::int64_t, std::pair<Lane*, Channel*>> channels;
};

QString pdfIoModeText(PdfIoMode) { return QStringLiteral("PdfIoMode.native"); }

int maxEngineLanesFor(int processors) { return std::max(2, processors / 2); }

PdfEngineClient::PdfEngineClient(std::shared_ptr<EngineLibrary> library, int maxLanes)
    : m_core(std::make_shared<Core>(std::move(library), maxLanes))
{
    EngineRelay::instance();
}

PdfEngineClient::~PdfEngineClient() { m_core->detach(); }

PdfEngineClient& PdfEngineClient::shared()
{
    static PdfEngineClient* client =
        new PdfEngineClient(loadEngineLibrary(defaultEngineLibraryPath()), maxEngineLanesFor(QThread::idealThreadCount()));
    return *client;
}

int PdfEngineClient::maxEngineLanes() const { return m_core->maxLanes; }
int PdfEngineClient::laneCount() const { return static_cast<int>(m_core->lanes.size()); }
int PdfEngineClient::retainedChannelCount() const { return static_cast<int>(m_core->channels.size()); }
int PdfEngineClient::routeCount() const { return m_core->routes.size(); }
int PdfEngineClient::openRequestCount() const { return m_core->openRequests; }
std::int64_t PdfEngineClient::uiThreadCrossings() const { return m_core->uiThreadCrossings; }

PdfEngineClient::Core::~Core()
{
    // The engine may still hold documents that read through these channels: it lets go of them first.
    for (auto& lane : lanes)
        while (!lane->retained.empty())
            releaseChannel(*lane, lane->retained.begin()->second.get());
}

void PdfEngineClient::Core::detach() noexcept
{
    detached = true;
    for (const auto& lane : lanes)
        for (const auto& [jobId, job] : lane->pending) {
            try {
                library->laneJobCancel(lane->id, jobId);
            } catch (const std::exception& error) {
                qWarning("Engine job not cancelled: %s", error.what());
            }
        }
}

Lane* PdfEngineClient::Core::spawnLane()
{
    if (!posterRegistered) {
        library->registerReplyPoster(&postReply);
        posterRegistered = true;
    }
    auto lane = std::make_unique<Lane>();
    lane->id = library->laneSpawn();
    if (lane->id <= 0)
        return nullptr; // the engine could not start the lane's thread
    lanes.push_back(std::move(lane));
    return lanes.back().get();
}

Lane& PdfEngineClient::Core::chooseLane()
{
    const bool allBusy = std::all_of(lanes.begin(), lanes.end(), [](const auto& l) { return l->running > 0; });
    if (lanes.empty() || (static_cast<int>(lanes.size()) < maxLanes && allBusy)) {
        if (Lane* spawned = spawnLane())
            return *spawned;
        // A lane that cannot start leaves the work to the lanes there are.
        if (lanes.empty())
            throw StateError(QStringLiteral("The PDF engine could not start a lane"));
    }
    Lane* best = lanes.front().get();
    for (const auto& lane : lanes)
        if (lane->running < best->running)
            best = lane.get();
    return *best;
}

void PdfEngineClient::Core::submitLaneJob(Lane& lane, std::int64_t jobId, const codec::Bytes& request,
                                          const std::vector<std::shared_ptr<DataSource>>& sources,
                                          const std::vector<std::shared_ptr<DataSink>>& sinks,
                                          const std::set<int>& retain, SharedPromise<JobResult> done)
{
    auto job = std::make_unique<NativeJob>();
    job->id = jobId;
    job->retain = retain;
    job->request = request;
    job->done = std::move(done);
    auto& relay = EngineRelay::instance();
    // Everything is allocated before any channel is handed to the engine; a failure leaves nothing behind.
    for (const auto& source : sources)
        job->reads.push_back(std::make_unique<Channel>(
            Channel{std::make_shared<ChannelMemory>(library, ChannelKind::read), source}));
    for (const auto& sink : sinks)
        job->writes.push_back(WriteChannel{std::make_shared<ChannelMemory>(library, ChannelKind::write), sink});
    for (std::size_t i = 0; i < job->reads.size(); ++i) {
        void* buffer = job->reads[i]->buffer();
        // The handlers go before the core does (finishLaneJob, releaseChannel), so `this` outlives them.
        relay.channelHandlers.insert(buffer, [this, memory = std::weak_ptr(job->reads[i]->memory), source = sources[i]] {
            ++uiThreadCrossings;
            if (auto served = memory.lock()) {
                auto task = serveRead(std::move(served), source);
                Q_UNUSED(task);
            }
        });
        job->readBuffers.push_back(buffer);
        job->readCallbacks.push_back(&onChannelCallback);
        job->sourceLengths.push_back(sources[i]->length());
        job->retainFlags.push_back(retain.count(static_cast<int>(i)) ? 1 : 0);
    }
    for (auto& write : job->writes) {
        void* buffer = write.memory->buffer();
        relay.channelHandlers.insert(buffer, [this, memory = std::weak_ptr(write.memory), sink = write.sink] {
            ++uiThreadCrossings;
            if (auto served = memory.lock()) {
                auto task = takeWrite(std::move(served), sink);
                Q_UNUSED(task);
            }
        });
        job->writeBuffers.push_back(buffer);
        job->writeCallbacks.push_back(&onChannelCallback);
    }
    job->port = nextReplyPort();
    Lane* lanePtr = &lane;
    // The handler keeps the core: the lane and the job's channels stay until the engine has answered.
    relay.replyHandlers.insert(job->port, [core = shared_from_this(), lanePtr, jobId](codec::Bytes reply) {
        ++core->uiThreadCrossings;
        auto node = lanePtr->pending.extract(jobId);
        if (node.empty())
            return;
        NativeJob& finished = *node.mapped();
        JobResult result{std::move(reply), {}};
        for (int index : finished.retain) {
            if (index < 0 || static_cast<std::size_t>(index) >= finished.reads.size() || !finished.reads[index])
                continue;
            Channel* channel = finished.reads[index].get();
            lanePtr->retained.emplace(channel->buffer(), std::move(finished.reads[index]));
            result.retained.emplace(index, channel);
        }
        auto completion = finished.done;
        core->finishLaneJob(finished);
        completion.resolve(std::move(result));
    });
    NativeJob& submitted = *job;
    lane.pending.emplace(jobId, std::move(job));
    // The engine answers every failure of a submission to the job's port; what can throw here is the
    // narrowing of the sizes and the lookup of the engine's symbol, both before the engine is called.
    try {
        library->laneSubmit(lane.id, jobId, submitted.request.data(),
                            folioforge::checkedNarrow<std::int32_t>(submitted.request.size()),
                            folioforge::checkedNarrow<std::int32_t>(submitted.readBuffers.size()),
                            submitted.readBuffers.data(), submitted.readCallbacks.data(),
                            submitted.sourceLengths.data(), submitted.retainFlags.data(),
                            folioforge::checkedNarrow<std::int32_t>(submitted.writeBuffers.size()),
                            submitted.writeBuffers.data(), submitted.writeCallbacks.data(), submitted.port);
    } catch (...) {
        relay.replyHandlers.remove(submitted.port);
        auto node = lane.pending.extract(jobId);
        finishLaneJob(*node.mapped());
        throw;
    }
}

void PdfEngineClient::Core::finishLaneJob(NativeJob& job)
{
    auto& relay = EngineRelay::instance();
    relay.replyHandlers.remove(job.port);
    for (auto& read : job.reads) {
        if (!read)
            continue; // retained: lives on with the lane
        relay.channelHandlers.remove(read->buffer());
        read.reset();
    }
    for (auto& write : job.writes) {
        relay.channelHandlers.remove(write.memory->buffer());
        write.memory.reset();
    }
}

void PdfEngineClient::Core::releaseChannel(Lane& lane, Channel* channel)
{
    auto node = lane.retained.extract(channel->buffer());
    if (node.empty())
        return;
    void* buffer = node.key();
    try {
        library->laneChannelRelease(lane.id, buffer);
    } catch (const std::exception& error) {
        qWarning("Engine channel not released: %s", error.what());
    }
    EngineRelay::instance().channelHandlers.remove(buffer);
    // The node's channel goes here; its memory with it, unless a read is still being served.
}

void PdfEngineClient::releaseRetainedChannel(std::int64_t channelId)
{
    auto node = m_core->channels.extract(channelId);
    if (node.empty())
        return;
    m_core->releaseChannel(*node.mapped().first, node.mapped().second);
}

QCoro::Task<SubmitResult> PdfEngineClient::Core::submitEngineRequest(
    std::shared_ptr<Core> core, codec::Bytes request, std::vector<std::shared_ptr<DataSource>> sources,
    std::vector<std::shared_ptr<DataSink>> sinks, std::set<int> retain, EngineCancelTokenPtr token)
{
    if (token->isCancelled())
        co_return SubmitResult{codec::encodeCancelledReply(), {}};
    co_await yieldToEventLoop(); // the wait for the I/O mode
    if (token->isCancelled() || core->detached)
        co_return SubmitResult{codec::encodeCancelledReply(), {}};

    const auto clientHandle = codec::readRequestHandleId(request);
    Lane* lane = nullptr;
    if (clientHandle) {
        if (auto route = core->routes.find(*clientHandle); route != core->routes.end()) {
            request = codec::replaceRequestHandleId(request, route->engineHandle);
            lane = route->lane;
        }
    }
    if (!lane)
        lane = &core->chooseLane();

    const std::int64_t jobId = core->nextJobId++;
    SharedPromise<JobResult> done;
    ++lane->running;
    try {
        core->submitLaneJob(*lane, jobId, request, sources, sinks, retain, done);
    } catch (...) {
        --lane->running;
        throw;
    }
    const std::int64_t laneId = lane->id;
    token->setOnCancel([library = core->library, laneId, jobId] { library->laneJobCancel(laneId, jobId); });
    JobResult result;
    try {
        result = co_await done;
    } catch (...) {
        --lane->running;
        token->clearOnCancel();
        throw;
    }
    --lane->running;
    token->clearOnCancel();

    SubmitResult submitted{std::move(result.reply), {}};
    const auto engineHandle = codec::readReplyHandleId(submitted.reply);
    if (engineHandle) {
        const std::int32_t number = core->nextHandle++;
        core->routes.insert(number, Route{lane, *engineHandle});
        submitted.reply = codec::replaceReplyHandleId(submitted.reply, number);
    }
    if (clientHandle) {
        const auto name = codec::readRequestOpName(request);
        if (name && (*name == "docDispose" || *name == "editorDispose"))
            core->routes.remove(*clientHandle);
    }
    for (auto& [index, channel] : result.retained) {
        if (!engineHandle) {
            // No handle came back (a failed or cancelled open): the engine keeps no reference to the
            // channel, so it is released at once rather than kept until a dispose that never comes.
            core->releaseChannel(*lane, channel);
            continue;
        }
        const std::int64_t channelId = core->nextChannelId++;
        core->channels.emplace(channelId, std::make_pair(lane, channel));
        submitted.channelIds.emplace(index, channelId);
    }
    co_return submitted;
}

QCoro::Task<RetainingReply> PdfEngineClient::Core::runRequest(std::shared_ptr<Core> core, EngineOp op,
                                                              EngineMap request,
                                                              std::vector<std::shared_ptr<DataSource>> sources,
                                                              std::vector<std::shared_ptr<DataSink>> sinks,
                                                              std::set<int> retain, EngineCancelTokenPtr token)
{
    codec::Bytes encoded = codec::encodeEngineRequest(engineOpWireName(op), request);
    QCoro::Task<SubmitResult> submitting = submitEngineRequest(std::move(core), std::move(encoded), std::move(sources),
                                                               std::move(sinks), std::move(retain), token);
    SubmitResult submitted = co_await std::move(submitting);
    RetainingReply result;
    result.reply = codec::decodeEngineResponse(submitted.reply);
    if (const EngineValue* error = codec::findEntry(result.reply, "error")) {
        const auto* text = error->get<std::string>();
        throw PdfEngineException(text ? QString::fromStdString(*text) : QString());
    }
    if (auto found = submitted.channelIds.find(0); found != submitted.channelIds.end())
        result.channelId = found->second;
    co_return result;
}

EngineOperation<EngineMap> PdfEngineClient::sendEngineRequest(EngineOp op, EngineMap request,
                                                              std::vector<std::shared_ptr<DataSource>> sources,
                                                              std::vector<std::shared_ptr<DataSink>> sinks)
{
    auto token = std::make_shared<EngineCancelToken>();
    auto work = [](std::shared_ptr<Core> core, EngineOp op, EngineMap request,
                   std::vector<std::shared_ptr<DataSource>> sources, std::vector<std::shared_ptr<DataSink>> sinks,
                   EngineCancelTokenPtr token) -> QCoro::Task<EngineMap> {
        QCoro::Task<RetainingReply> running = Core::runRequest(std::move(core), op, std::move(request),
                                                               std::move(sources), std::move(sinks), std::set<int>(),
                                                               token);
        RetainingReply reply = co_await std::move(running);
        co_return std::move(reply.reply);
    };
    return EngineOperation<EngineMap>(
        work(m_core, op, std::move(request), std::move(sources), std::move(sinks), token), token);
}

EngineOperation<RetainingReply> PdfEngineClient::sendRetainingRequest(EngineOp op, EngineMap request,
                                                                      std::shared_ptr<DataSource> source)
{
    ++m_core->openRequests;
    auto token = std::make_shared<EngineCancelToken>();
    std::vector<std::shared_ptr<DataSource>> sources{std::move(source)};
    return EngineOperation<RetainingReply>(
        Core::runRequest(m_core, op, std::move(request), std::move(sources), {}, {0}, token), token);
}

} // namespace dorvalink::engine
