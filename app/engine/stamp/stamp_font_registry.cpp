/*
 * Loads stamp fonts on worker threads and lets requests for the same font share one load. Each
 * lookup stores an unsettled promise under its key before the work starts, so a request arriving
 * meanwhile waits for that promise instead of loading again. Fonts given as bytes are keyed by
 * content hash, installed files by path, and the system default chains are composed from the
 * installed files. The maps have no lock and rely on being used from one thread.
 */
#include "engine/stamp/stamp_font_registry.h"

#include "engine/stamp/stamp_font.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace dorvalink::engine {
namespace {

// Runs `work` on a worker thread and settles the promise with its result on the calling (UI) thread.
template <typename T, typename Work>
QCoro::Task<void> settleFromWorker(SharedPromise<T> promise, Work work)
{
    // The exception travels back as a value beside a default-made T, so success and failure are
    // both settled after the co_await, not on the worker.
    auto future = QtConcurrent::run([work = std::move(work)]() -> std::pair<T, std::exception_ptr> {
        try {
            return {work(), nullptr};
        } catch (...) {
            return {T{}, std::current_exception()};
        }
    });
    auto [value, error] = co_await future;
    if (error)
        promise.reject(error);
    else
        promise.resolve(std::move(value));
}

} // namespace

StampFontRegistry::StampFontRegistry(QList<SystemDefaultFontFile> systemDefaultFiles)
    : m_systemDefaultFiles(std::move(systemDefaultFiles))
{
}

// The name uses 16 characters of the hash, while m_fonts is keyed by the full hash, so hashes with
// a common start still get separate fonts.
QString StampFontRegistry::familyNameFor(const QString& contentHash)
{
    return QStringLiteral("Dorvalink_") + contentHash.left(16);
}

QCoro::Task<std::shared_ptr<StampFont>> StampFontRegistry::registerStampFont(QByteArray bytes, QString contentHash)
{
    auto found = m_fonts.constFind(contentHash);
    if (found == m_fonts.constEnd()) {
        SharedPromise<std::shared_ptr<StampFont>> pending;
        found = m_fonts.insert(contentHash, pending);
        settleFromWorker(pending, [bytes, family = familyNameFor(contentHash)] { return StampFont::load(bytes, family); });
    }
    // A copy, because the map may change while this coroutine is suspended and `found` would no
    // longer be valid.
    const auto promise = *found;
    co_return co_await promise;
}

StampFontRegistry::FontPromise StampFontRegistry::installedFont(const QString& path)
{
    auto found = m_installed.constFind(path);
    if (found == m_installed.constEnd()) {
        FontPromise pending;
        found = m_installed.insert(path, pending);
        settleFromWorker(pending, [path] { return loadInstalledStampFont(path); });
    }
    return *found;
}

// Awaits the files in list order, which keeps the chain's order whichever load finishes first. One
// failed file rejects the whole chain. `files` is taken by value so that it lives through the
// suspensions.
QCoro::Task<void> StampFontRegistry::composeChain(ChainPromise chain,
                                                  QList<std::pair<FontPromise, std::optional<FontPromise>>> files)
{
    try {
        QList<SystemDefaultFontPair> loaded;
        for (const auto& [regular, bold] : files) {
            SystemDefaultFontPair pair;
            pair.regular = co_await regular;
            if (bold)
                pair.bold = co_await *bold;
            loaded.append(pair);
        }
        chain.resolve(SystemDefaultStampFonts::of(loaded));
    } catch (...) {
        chain.reject(std::current_exception());
    }
}

QCoro::Task<std::shared_ptr<const SystemDefaultStampFonts>> StampFontRegistry::systemDefaultFonts(bool bold)
{
    // Slot 0 holds the regular chain and slot 1 the bold one. Both ask for the regular files,
    // which installedFont() loads once per path.
    std::optional<ChainPromise>& slot = m_systemDefault[bold ? 1 : 0];
    if (!slot) {
        slot.emplace();
        // Every file is asked for before any is awaited, so that they load side by side.
        QList<std::pair<FontPromise, std::optional<FontPromise>>> files;
        for (const SystemDefaultFontFile& file : m_systemDefaultFiles) {
            std::optional<FontPromise> boldFont;
            if (bold && !file.boldPath.isEmpty())
                boldFont = installedFont(file.boldPath);
            files.append({installedFont(file.regularPath), boldFont});
        }
        // The task starts at the call and runs on after its handle is dropped; callers learn the
        // outcome through the chain's promise.
        QCoro::Task<void> composing = composeChain(*slot, std::move(files));
        Q_UNUSED(composing);
    }
    const ChainPromise chain = *slot;
    co_return co_await chain;
}

} // namespace dorvalink::engine
