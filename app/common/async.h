#pragma once

// Small building blocks for the app's coroutines (QCoro tasks on the UI thread).

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace dorvalink {

// Lets the event loop run once before the coroutine goes on.
inline QCoro::Task<void> yieldToEventLoop()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

inline QCoro::Task<void> delayFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// A result that many coroutines may await (a QCoro::Task can be awaited once). Copies share one state;
// the first resolve or reject wins, later ones are ignored. Waiters resume in the order they arrived.
template <typename T>
class SharedPromise {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        bool settled() const { return value.has_value() || error; }
    };

public:
    SharedPromise() : m_state(std::make_shared<State>()) {}

    bool isSettled() const { return m_state->settled(); }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    void resolve(U value)
    {
        if (m_state->settled())
            return;
        m_state->value.emplace(std::move(value));
        wakeWaiters();
    }

    template <typename U = T>
        requires std::is_void_v<U>
    void resolve()
    {
        if (m_state->settled())
            return;
        m_state->value.emplace(true);
        wakeWaiters();
    }

    void reject(std::exception_ptr error)
    {
        if (m_state->settled())
            return;
        m_state->error = std::move(error);
        wakeWaiters();
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->settled(); }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        T await_resume() const
        {
            if (state->error)
                std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>)
                return *state->value;
        }
    };

    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    void wakeWaiters()
    {
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        auto keepAlive = m_state;
        for (auto waiter : waiters)
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

} // namespace dorvalink
