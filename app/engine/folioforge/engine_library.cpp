/*
 * Forwards the engine's calls to functions of a shared library opened at run time. Each override
 * hands its own cache slot and symbol name to one lookup helper, which opens the library if
 * needed, resolves the symbol and returns it cast to the signature given at the call site.
 * Creating the object touches no file, so a bad path surfaces only at the first call. The default
 * path comes from the environment, or else from the folder of the binary that holds this code.
 */
#include "engine/folioforge/engine_library.h"

#include "common/errors.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>

namespace dorvalink::engine {
namespace {

// The signatures written in the overrides must match the library's exported functions: a symbol
// found by name is an untyped address, which neither compiler nor linker can check.
class LoadedEngineLibrary : public EngineLibrary {
public:
    explicit LoadedEngineLibrary(QString path) : m_path(std::move(path)) {}

    std::int64_t laneSpawn() override { return call<std::int64_t (*)()>(m_laneSpawn, "lane_spawn")(); }
    void laneSubmit(std::int64_t lane, std::int64_t job, const std::uint8_t* request, std::int32_t requestLength,
                    std::int32_t sourceCount, void* const* readBuffers, const EngineChannelCallback* readCallbacks,
                    const std::int64_t* sourceLengths, const std::uint8_t* retainFlags, std::int32_t sinkCount,
                    void* const* writeBuffers, const EngineChannelCallback* writeCallbacks,
                    std::int64_t replyPort) override
    {
        using Fn = void (*)(std::int64_t, std::int64_t, const std::uint8_t*, std::int32_t, std::int32_t, void* const*,
                            const EngineChannelCallback*, const std::int64_t*, const std::uint8_t*, std::int32_t,
                            void* const*, const EngineChannelCallback*, std::int64_t);
        call<Fn>(m_laneSubmit, "lane_submit")(lane, job, request, requestLength, sourceCount, readBuffers,
                                              readCallbacks, sourceLengths, retainFlags, sinkCount, writeBuffers,
                                              writeCallbacks, replyPort);
    }
    void laneJobCancel(std::int64_t lane, std::int64_t job) override
    {
        call<void (*)(std::int64_t, std::int64_t)>(m_laneJobCancel, "lane_job_cancel")(lane, job);
    }
    void laneChannelRelease(std::int64_t lane, void* buffer) override
    {
        call<void (*)(std::int64_t, void*)>(m_laneChannelRelease, "lane_channel_release")(lane, buffer);
    }
    void channelInitRead(void* buffer) override { bufferCall(m_initRead, "channel_init_read", buffer); }
    void channelInitWrite(void* buffer) override { bufferCall(m_initWrite, "channel_init_write", buffer); }
    void channelDestroyRead(void* buffer) override { bufferCall(m_destroyRead, "channel_destroy_read", buffer); }
    void channelDestroyWrite(void* buffer) override { bufferCall(m_destroyWrite, "channel_destroy_write", buffer); }
    void channelSignalRead(void* buffer) override { bufferCall(m_signalRead, "channel_signal_read", buffer); }
    void channelSignalWrite(void* buffer) override { bufferCall(m_signalWrite, "channel_signal_write", buffer); }
    void registerReplyPoster(EngineReplyPoster post) override
    {
        call<void (*)(EngineReplyPoster)>(m_registerPoster, "engine_register_reply_poster")(post);
    }

private:
    // After a failed load the handle stays null, so the next call tries again.
    void* library()
    {
        if (!m_handle) {
            // RTLD_NOW resolves undefined symbols here, so a missing dependency fails the load and
            // not a later call. RTLD_LOCAL keeps the library's symbols from resolving references
            // in libraries loaded afterwards.
            m_handle = dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!m_handle)
                throw StateError(QStringLiteral("Cannot load the PDF engine library %1: %2")
                                     .arg(m_path, QString::fromLocal8Bit(dlerror())));
        }
        return m_handle;
    }

    // `cache` refers to the caller's member, so the address found is written back there and later
    // calls skip dlsym. A failed lookup leaves it null and is repeated next time.
    template <typename Fn>
    Fn call(void*& cache, const char* name)
    {
        if (!cache) {
            cache = dlsym(library(), name);
            if (!cache)
                throw StateError(QStringLiteral("The PDF engine library has no symbol %1").arg(QLatin1String(name)));
        }
        return reinterpret_cast<Fn>(cache);
    }

    void bufferCall(void*& cache, const char* name, void* buffer) { call<void (*)(void*)>(cache, name)(buffer); }

    QString m_path;
    void* m_handle = nullptr;
    // One slot per symbol, null until resolved. Two symbol names sharing a slot would give the
    // second caller the first one's function.
    void* m_laneSpawn = nullptr;
    void* m_laneSubmit = nullptr;
    void* m_laneJobCancel = nullptr;
    void* m_laneChannelRelease = nullptr;
    void* m_initRead = nullptr;
    void* m_initWrite = nullptr;
    void* m_destroyRead = nullptr;
    void* m_destroyWrite = nullptr;
    void* m_signalRead = nullptr;
    void* m_signalWrite = nullptr;
    void* m_registerPoster = nullptr;
};

} // namespace

QString defaultEngineLibraryPath()
{
    // A variable that is set but empty counts as unset.
    const QByteArray overridden = qgetenv("DORVALINK_ENGINE_LIBRARY");
    if (!overridden.isEmpty())
        return QFile::decodeName(overridden);
    // dladdr names the binary that contains an address; this function's own address leads to the
    // module it was linked into. If that is /opt/a/libapp.so, the result is
    // /opt/a/libfolioforge.so.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&defaultEngineLibraryPath), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/libfolioforge.so");
    // A name without a slash makes dlopen search the system's library paths.
    return QStringLiteral("libfolioforge.so");
}

std::shared_ptr<EngineLibrary> loadEngineLibrary(QString path)
{
    return std::make_shared<LoadedEngineLibrary>(std::move(path));
}

} // namespace dorvalink::engine
