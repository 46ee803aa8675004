#pragma once

// The engine's C entry points, found by name in the engine library at run time. Each symbol is looked up
// at its first use and kept; a library or symbol that cannot be found fails that use with a StateError.

#include <QString>

#include <cstdint>
#include <memory>

namespace dorvalink::engine {

using EngineChannelCallback = void (*)(void* buffer);
using EngineReplyPoster = bool (*)(std::int64_t port, const std::uint8_t* message, std::int64_t length);

// The calls the client makes. The default implementation forwards to the loaded library; tests may stand in.
class EngineLibrary {
public:
    virtual ~EngineLibrary() = default;
    virtual std::int64_t laneSpawn() = 0;
    virtual void laneSubmit(std::int64_t lane, std::int64_t job, const std::uint8_t* request, std::int32_t requestLength,
                            std::int32_t sourceCount, void* const* readBuffers,
                            const EngineChannelCallback* readCallbacks, const std::int64_t* sourceLengths,
                            const std::uint8_t* retainFlags, std::int32_t sinkCount, void* const* writeBuffers,
                            const EngineChannelCallback* writeCallbacks, std::int64_t replyPort) = 0;
    virtual void laneJobCancel(std::int64_t lane, std::int64_t job) = 0;
    virtual void laneChannelRelease(std::int64_t lane, void* readBuffer) = 0;
    virtual void channelInitRead(void* buffer) = 0;
    virtual void channelInitWrite(void* buffer) = 0;
    virtual void channelDestroyRead(void* buffer) = 0;
    virtual void channelDestroyWrite(void* buffer) = 0;
    virtual void channelSignalRead(void* buffer) = 0;
    virtual void channelSignalWrite(void* buffer) = 0;
    virtual void registerReplyPoster(EngineReplyPoster post) = 0;
};

// The engine library file: DORVALINK_ENGINE_LIBRARY when set, else libfolioforge.so next to the app's
// own library.
QString defaultEngineLibraryPath();

// Loads the library at `path` on first use (never unloaded: lane threads run inside it until exit).
std::shared_ptr<EngineLibrary> loadEngineLibrary(QString path);

} // namespace dorvalink::engine
