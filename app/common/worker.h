#pragma once

// Work for a worker thread, awaited on the UI thread.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace dorvalink {

// Runs `work` on a thread of `pool` and resumes the caller on its own thread with the result. An exception
// `work` throws is rethrown to the caller as it is. `work` owns everything it touches (values captured by
// copy or by move), since the caller may do other things meanwhile.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> onWorker(QThreadPool* pool, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        QFuture<std::exception_ptr> running = QtConcurrent::run(pool, [work = std::move(work)]() mutable -> std::exception_ptr {
            try {
                work();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
        const std::exception_ptr error = co_await running;
        if (error)
            std::rethrow_exception(error);
    } else {
        using Outcome = std::pair<std::optional<Result>, std::exception_ptr>;
        QFuture<Outcome> running = QtConcurrent::run(pool, [work = std::move(work)]() mutable -> Outcome {
            try {
                return {work(), nullptr};
            } catch (...) {
                return {std::nullopt, std::current_exception()};
            }
        });
        Outcome outcome = co_await running;
        // The future's own copy of the result goes first, so the caller receives the only reference.
        running = QFuture<Outcome>();
        if (outcome.second)
            std::rethrow_exception(outcome.second);
        co_return std::move(*outcome.first);
    }
}

// The same on Qt's global pool.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> onWorker(Work work)
{
    QCoro::Task<std::invoke_result_t<Work&>> running = onWorker(QThreadPool::globalInstance(), std::move(work));
    co_return co_await std::move(running);
}

} // namespace dorvalink
