#pragma once

// The app's side of the native PDF editing engine: one client per process. It spawns lanes up to a limit,
// routes each request (a request on a handle goes to the lane that owns it), gives every job one read
// channel per source and one write channel per sink, serves those channels on the main thread, and keeps
// the read channel of an opened document or editor until its handle is disposed. All of its state lives on
// the main thread.

#include "engine/engine_data.h"
#include "engine/engine_op.h"
#include "engine/engine_operation.h"
#include "engine/folioforge/engine_library.h"
#include "engine_codec.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace dorvalink::engine {

using EngineMap = folioforge::codec::EngineMap;
using EngineValue = folioforge::codec::EngineValue;

enum class PdfIoMode { native };
QString pdfIoModeText(PdfIoMode mode);

// The lane limit for a machine with `processors` processors: half of them, at least 2.
int maxEngineLanesFor(int processors);

struct RetainingReply {
    EngineMap reply;
    std::optional<std::int64_t> channelId; // the source's retained read channel
};

class PdfEngineClient {
public:
    PdfEngineClient(std::shared_ptr<EngineLibrary> library, int maxLanes);
    ~PdfEngineClient();
    PdfEngineClient(const PdfEngineClient&) = delete;
    PdfEngineClient& operator=(const PdfEngineClient&) = delete;

    // The process-wide client, made at first use with the engine library at `defaultEngineLibraryPath()`.
    static PdfEngineClient& shared();

    int maxEngineLanes() const { return m_maxLanes; }
    PdfIoMode ioMode() const { return PdfIoMode::native; }
    int laneCount() const { return static_cast<int>(m_lanes.size()); }
    int retainedChannelCount() const { return static_cast<int>(m_channels.size()); }
    int routeCount() const { return m_routes.size(); }

    // Fails with PdfEngineException when the reply carries an "error" entry.
    EngineOperation<EngineMap> sendEngineRequest(EngineOp op, EngineMap request,
                                                 std::vector<std::shared_ptr<DataSource>> sources = {},
                                                 std::vector<std::shared_ptr<DataSink>> sinks = {});
    // The same with the one source retained by the engine for the handle the reply opens.
    EngineOperation<RetainingReply> sendRetainingRequest(EngineOp op, EngineMap request,
                                                         std::shared_ptr<DataSource> source);
    // Called after the engine has answered the dispose of the channel's handle.
    void releaseRetainedChannel(std::int64_t channelId);

private:
    struct Lane;
    struct Channel;
    struct NativeJob;
    struct JobResult {
        folioforge::codec::Bytes reply;
        std::map<int, Channel*> retained; // by source index
    };
    struct Route {
        Lane* lane;
        std::int32_t engineHandle;
    };

    struct SubmitResult {
        folioforge::codec::Bytes reply;
        std::map<int, std::int64_t> channelIds; // by source index
    };
    QCoro::Task<SubmitResult> submitEngineRequest(folioforge::codec::Bytes request,
                                               std::vector<std::shared_ptr<DataSource>> sources,
                                               std::vector<std::shared_ptr<DataSink>> sinks, std::set<int> retain,
                                               EngineCancelTokenPtr token);
    QCoro::Task<RetainingReply> runRequest(EngineOp op, EngineMap request,
                                           std::vector<std::shared_ptr<DataSource>> sources,
                                           std::vector<std::shared_ptr<DataSink>> sinks, std::set<int> retain,
                                           EngineCancelTokenPtr token);
    void submitLaneJob(Lane& lane, std::int64_t jobId, const folioforge::codec::Bytes& request,
                       const std::vector<std::shared_ptr<DataSource>>& sources,
                       const std::vector<std::shared_ptr<DataSink>>& sinks, const std::set<int>& retain,
                       SharedPromise<JobResult> done);
    // The lane for a request without a known handle; StateError when no lane runs and none can start.
    Lane& chooseLane();
    // The new lane, or none when the engine could not start one.
    Lane* spawnLane();
    void releaseChannel(Lane& lane, Channel* channel);
    void finishLaneJob(NativeJob& job);

    std::shared_ptr<EngineLibrary> m_library;
    int m_maxLanes;
    bool m_posterRegistered = false; // once per library: the app has one
    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::int64_t m_nextJobId = 1;
    std::int32_t m_nextHandle = 1;
    std::int64_t m_nextChannelId = 1;
    QHash<std::int32_t, Route> m_routes;
    std::map<std::int64_t, std::pair<Lane*, Channel*>> m_channels;
};

} // namespace dorvalink::engine
