#include "engine/pdf_engine_client.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "checked_narrow.h"
#include "folioforge_channel_layout.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>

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
        std::lock_guard lock(mutex());
        live() = nullptr;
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

} // namespace

struct PdfEngineClient::Channel {
    ChannelMemoryPtr memory;
    std::shared_ptr<DataSource> source;
    void* buffer() const { return memory->buffer(); }
};

struct WriteChannel {
    ChannelMemoryPtr memory;
    std::shared_ptr<DataSink> sink;
};

struct PdfEngineClient::NativeJob {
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

struct PdfEngineClient::Lane {
    std::int64_t id = 0;
    int running = 0;
    std::map<std::int64_t, std::unique_ptr<NativeJob>> pending;
    std::map<void*, std::unique_ptr<Channel>> retained;
};

QString pdfIoModeText(PdfIoMode) { return QStringLiteral("PdfIoMode.native"); }

int maxEngineLanesFor(int processors) { return std::max(2, processors / 2); }

PdfEngineClient::PdfEngineClient(std::shared_ptr<EngineLibrary> library, int maxLanes)
    : m_library(std::move(library)), m_maxLanes(maxLanes)
{
    EngineRelay::instance();
}

PdfEngineClient::~PdfEngineClient() = default;

PdfEngineClient& PdfEngineClient::shared()
{
    static PdfEngineClient* client =
        new PdfEngineClient(loadEngineLibrary(defaultEngineLibraryPath()), maxEngineLanesFor(QThread::idealThreadCount()));
    return *client;
}

PdfEngineClient::Lane* PdfEngineClient::spawnLane()
{
    if (!m_posterRegistered) {
        m_library->registerReplyPoster(&postReply);
        m_posterRegistered = true;
    }
    auto lane = std::make_unique<Lane>();
    lane->id = m_library->laneSpawn();
    if (lane->id <= 0)
        return nullptr; // the engine could not start the lane's thread
    m_lanes.push_back(std::move(lane));
    return m_lanes.back().get();
}

PdfEngineClient::Lane& PdfEngineClient::chooseLane()
{
    const bool allBusy = std::all_of(m_lanes.begin(), m_lanes.end(), [](const auto& l) { return l->running > 0; });
    if (m_lanes.empty() || (static_cast<int>(m_lanes.size()) < m_maxLanes && allBusy)) {
        if (Lane* spawned = spawnLane())
            return *spawned;
        // A lane that cannot start leaves the work to the lanes there are.
        if (m_lanes.empty())
            throw StateError(QStringLiteral("The PDF engine could not start a lane"));
    }
    Lane* best = m_lanes.front().get();
    for (const auto& lane : m_lanes)
        if (lane->running < best->running)
            best = lane.get();
    return *best;
}

void PdfEngineClient::submitLaneJob(Lane& lane, std::int64_t jobId, const codec::Bytes& request,
                                    const std::vector<std::shared_ptr<DataSource>>& sources,
                                    const std::vector<std::shared_ptr<DataSink>>& sinks, const std::set<int>& retain,
                                    SharedPromise<JobResult> done)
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
            Channel{std::make_shared<ChannelMemory>(m_library, ChannelKind::read), source}));
    for (const auto& sink : sinks)
        job->writes.push_back(WriteChannel{std::make_shared<ChannelMemory>(m_library, ChannelKind::write), sink});
    for (std::size_t i = 0; i < job->reads.size(); ++i) {
        void* buffer = job->reads[i]->buffer();
        relay.channelHandlers.insert(buffer, [memory = std::weak_ptr(job->reads[i]->memory), source = sources[i]] {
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
        relay.channelHandlers.insert(buffer, [memory = std::weak_ptr(write.memory), sink = write.sink] {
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
    relay.replyHandlers.insert(job->port, [this, lanePtr, jobId](codec::Bytes reply) {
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
        finishLaneJob(finished);
        completion.resolve(std::move(result));
    });
    NativeJob& submitted = *job;
    lane.pending.emplace(jobId, std::move(job));
    // The engine answers every failure of a submission to the job's port; what can throw here is the
    // narrowing of the sizes and the lookup of the engine's symbol, both before the engine is called.
    try {
        m_library->laneSubmit(lane.id, jobId, submitted.request.data(),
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

void PdfEngineClient::finishLaneJob(NativeJob& job)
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

void PdfEngineClient::releaseChannel(Lane& lane, Channel* channel)
{
    auto node = lane.retained.extract(channel->buffer());
    if (node.empty())
        return;
    void* buffer = node.key();
    m_library->laneChannelRelease(lane.id, buffer);
    EngineRelay::instance().channelHandlers.remove(buffer);
    // The node's channel goes here; its memory with it, unless a read is still being served.
}

void PdfEngineClient::releaseRetainedChannel(std::int64_t channelId)
{
    auto node = m_channels.extract(channelId);
    if (node.empty())
        return;
    releaseChannel(*node.mapped().first, node.mapped().second);
}

QCoro::Task<PdfEngineClient::SubmitResult> PdfEngineClient::submitEngineRequest(
    codec::Bytes request, std::vector<std::shared_ptr<DataSource>> sources,
    std::vector<std::shared_ptr<DataSink>> sinks, std::set<int> retain, EngineCancelTokenPtr token)
{
    if (token->isCancelled())
        co_return SubmitResult{codec::encodeCancelledReply(), {}};
    co_await yieldToEventLoop(); // the wait for the I/O mode
    if (token->isCancelled())
        co_return SubmitResult{codec::encodeCancelledReply(), {}};

    const auto clientHandle = codec::readRequestHandleId(request);
    Lane* lane = nullptr;
    if (clientHandle) {
        if (auto route = m_routes.find(*clientHandle); route != m_routes.end()) {
            request = codec::replaceRequestHandleId(request, route->engineHandle);
            lane = route->lane;
        }
    }
    if (!lane)
        lane = &chooseLane();

    const std::int64_t jobId = m_nextJobId++;
    SharedPromise<JobResult> done;
    ++lane->running;
    try {
        submitLaneJob(*lane, jobId, request, sources, sinks, retain, done);
    } catch (...) {
        --lane->running;
        throw;
    }
    const std::int64_t laneId = lane->id;
    token->setOnCancel([library = m_library, laneId, jobId] { library->laneJobCancel(laneId, jobId); });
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
        const std::int32_t number = m_nextHandle++;
        m_routes.insert(number, Route{lane, *engineHandle});
        submitted.reply = codec::replaceReplyHandleId(submitted.reply, number);
    }
    if (clientHandle) {
        const auto name = codec::readRequestOpName(request);
        if (name && (*name == "docDispose" || *name == "editorDispose"))
            m_routes.remove(*clientHandle);
    }
    for (auto& [index, channel] : result.retained) {
        if (!engineHandle) {
            // No handle came back (a failed or cancelled open): the engine keeps no reference to the
            // channel, so it is released at once rather than kept until a dispose that never comes.
            releaseChannel(*lane, channel);
            continue;
        }
        const std::int64_t channelId = m_nextChannelId++;
        m_channels.emplace(channelId, std::make_pair(lane, channel));
        submitted.channelIds.emplace(index, channelId);
    }
    co_return submitted;
}

QCoro::Task<RetainingReply> PdfEngineClient::runRequest(EngineOp op, EngineMap request,
                                                        std::vector<std::shared_ptr<DataSource>> sources,
                                                        std::vector<std::shared_ptr<DataSink>> sinks,
                                                        std::set<int> retain, EngineCancelTokenPtr token)
{
    codec::Bytes encoded = codec::encodeEngineRequest(engineOpWireName(op), request);
    SubmitResult submitted =
        co_await submitEngineRequest(std::move(encoded), std::move(sources), std::move(sinks), std::move(retain), token);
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
    auto work = [](PdfEngineClient* client, EngineOp op, EngineMap request,
                   std::vector<std::shared_ptr<DataSource>> sources, std::vector<std::shared_ptr<DataSink>> sinks,
                   EngineCancelTokenPtr token) -> QCoro::Task<EngineMap> {
        QCoro::Task<RetainingReply> running =
            client->runRequest(op, std::move(request), std::move(sources), std::move(sinks), std::set<int>(), token);
        RetainingReply reply = co_await std::move(running);
        co_return std::move(reply.reply);
    };
    return EngineOperation<EngineMap>(work(this, op, std::move(request), std::move(sources), std::move(sinks), token),
                                      token);
}

EngineOperation<RetainingReply> PdfEngineClient::sendRetainingRequest(EngineOp op, EngineMap request,
                                                                      std::shared_ptr<DataSource> source)
{
    auto token = std::make_shared<EngineCancelToken>();
    std::vector<std::shared_ptr<DataSource>> sources{std::move(source)};
    return EngineOperation<RetainingReply>(runRequest(op, std::move(request), std::move(sources), {}, {0}, token),
                                           token);
}

} // namespace dorvalink::engine
