#pragma once

// One job queued on a lane: the encoded request, the channels it reads and writes, where its answer goes and
// its cancellation.

#include "channel_io.h"
#include "folioforge.h"

#include <cstdint>
#include <vector>

namespace folioforge {

struct ReadChannelRef {
    void* buffer = nullptr;
    folioforge_channel_callback callback = nullptr;
    std::int64_t length = 0;
    bool retained = false;
};

struct WriteChannelRef {
    void* buffer = nullptr;
    folioforge_channel_callback callback = nullptr;
};

struct LaneJob {
    std::int64_t id = 0;
    std::vector<std::uint8_t> request;
    std::vector<ReadChannelRef> sources;
    std::vector<WriteChannelRef> sinks;
    std::int64_t replyPort = 0;
    JobCancellation cancellation;
};

} // namespace folioforge
