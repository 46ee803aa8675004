#pragma once

// The documents and editors a lane holds. A handle owns its qpdf object and the input source over its
// retained read channel; once a handle is disposed (or its open failed) nothing of the engine refers to that
// channel any more, so the caller may free it.

#include "channel_input_source.h"

#include <qpdf/QPDF.hh>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace folioforge {

enum class HandleKind { document, editor };

struct KeptStampObjects;

struct EngineHandle {
    HandleKind kind = HandleKind::document;
    std::shared_ptr<ChannelInputSource> source;
    std::unique_ptr<QPDF> pdf;
    // The stamp objects of a document stamped and saved again and again (made at its first stamp).
    std::shared_ptr<KeptStampObjects> keptStamp;
};

class HandleTable {
public:
    // Lane thread only.
    std::int32_t add(EngineHandle handle);
    EngineHandle* find(std::int32_t id, HandleKind kind);
    // Removes the handle and drops its qpdf object and source; false when no such handle of that kind.
    bool dispose(std::int32_t id, HandleKind kind);

    // Any thread: cuts every live source reading from `buffer` off from it.
    void detachChannel(void* buffer);

private:
    std::unordered_map<std::int32_t, EngineHandle> m_handles;
    std::mutex m_sourcesMutex; // guards m_sources, which the releasing thread reads
    std::unordered_map<void*, std::shared_ptr<ChannelInputSource>> m_sources;
};

} // namespace folioforge
