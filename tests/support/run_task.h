#pragma once

// Drives a QCoro task to completion on the calling thread's event loop and hands back its value, or
// rethrows its error. (QCoro::waitFor never returns when the task throws.)

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

namespace dorvalink::test {

inline constexpr std::chrono::milliseconds kDefaultTaskTimeout{120'000};

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = kDefaultTaskTimeout)
{
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<Stored> value;

    auto drive = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto driver = drive();
    if (!done) {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
            // The coroutine still refers to this frame: returning would leave it dangling.
            qFatal("runTask: the task did not finish within the time limit");
        });
        watchdog.start(timeout);
        loop.exec();
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace dorvalink::test
