#pragma once

// The app's side of the native PDF editing engine: one client per process. It spawns lanes up to a limit,
// routes each request (a request on a handle goes to the lane that owns it), gives every job one read
// channel per source and one write channel per sink, serves those channels on the main thread, and keeps
// the read channel of an opened document or editor until its handle is disposed. All of its state lives on
// the main thread, in a core that every request in flight shares: a client destroyed mid-job cancels its
// jobs, and the core (with the channels the lanes may still use) goes with the last answer.

#include "engine/engine_data.h"
#include "engine/engine_op.h"
#include "engine/engine_operation.h"
#include "engine/folioforge/engine_library.h"
#include "engine_codec.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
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

    int maxEngineLanes() const;
    PdfIoMode ioMode() const { return PdfIoMode::native; }
    int laneCount() const;
    int retainedChannelCount() const;
    int routeCount() const;
    // The opens of documents and editors sent so far: each parses its source once.
    int openRequestCount() const;
    // How often a lane has handed work to the UI thread for this client so far: reads served, written
    // chunks taken and replies.
    std::int64_t uiThreadCrossings() const;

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
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace dorvalink::engine
