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
    const auto promise = *found;
    co_return co_await promise;
}

QCoro::Task<std::shared_ptr<const SystemDefaultStampFonts>> StampFontRegistry::systemDefaultFonts()
{
    if (!m_systemDefault) {
        m_systemDefault.emplace();
        settleFromWorker(*m_systemDefault, [files = m_systemDefaultFiles] { return SystemDefaultStampFonts::load(files); });
    }
    const auto promise = *m_systemDefault;
    co_return co_await promise;
}

} // namespace dorvalink::engine
