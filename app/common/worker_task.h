#pragma once

// Runs a piece of blocking work on the global thread pool and hands its result, or its error, back to the
// awaiting coroutine on that coroutine's own thread.

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace dorvalink {

template <typename T>
struct WorkerOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// `work` is moved to the worker: it must own everything it reads.
template <typename Work, typename T = std::invoke_result_t<Work&>>
QCoro::Task<T> runOnWorker(Work work)
{
    static_assert(!std::is_void_v<T>, "runOnWorker needs work that returns a value");
    auto job = [work = std::move(work)]() mutable -> WorkerOutcome<T> {
        try {
            return WorkerOutcome<T>{work(), nullptr};
        } catch (...) {
            return WorkerOutcome<T>{std::nullopt, std::current_exception()};
        }
    };
    QFuture<WorkerOutcome<T>> future = QtConcurrent::run(std::move(job));
    WorkerOutcome<T> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace dorvalink
