#pragma once

// A pending engine result with its cancel token. Awaiting it (or deriving another operation from it) marks
// it consumed; a failure nobody consumed is reported once the event loop turns, never a cancellation.

#include "common/async.h"
#include "common/errors.h"
#include "engine/engine_cancel_token.h"
#include "engine_codec.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>

namespace dorvalink::engine {

using EngineCancelledException = folioforge::codec::EngineCancelledException;

void reportUnobservedEngineFailure(const std::exception_ptr& error);

template <typename T>
class EngineOperation {
    struct State {
        SharedPromise<T> result;
        EngineCancelTokenPtr token;
        bool consumed = false;
    };

public:
    // Runs `work` (a coroutine started at once) as the operation behind `token`.
    EngineOperation(QCoro::Task<T> work, EngineCancelTokenPtr token) : m_state(std::make_shared<State>())
    {
        m_state->token = std::move(token);
        settle(m_state, std::move(work));
    }

    const EngineCancelTokenPtr& token() const { return m_state->token; }
    bool isConsumed() const { return m_state->consumed; }
    void cancel() { m_state->token->cancel(); }

    auto operator co_await() const
    {
        m_state->consumed = true;
        return m_state->result.operator co_await();
    }

    // A new operation with the converted result and the same token.
    template <typename F>
    auto map(F convert) const -> EngineOperation<decltype(convert(std::declval<T>()))>
    {
        using U = decltype(convert(std::declval<T>()));
        m_state->consumed = true;
        auto source = m_state->result;
        auto work = [](SharedPromise<T> source, F convert) -> QCoro::Task<U> {
            co_return convert(co_await source);
        };
        return EngineOperation<U>(work(std::move(source), std::move(convert)), m_state->token);
    }

private:
    static QCoro::Task<void> settleTask(std::shared_ptr<State> state, QCoro::Task<T> work)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(work);
                state->result.resolve();
            } else {
                state->result.resolve(co_await std::move(work));
            }
        } catch (const EngineCancelledException&) {
            state->result.reject(std::current_exception());
        } catch (...) {
            auto error = std::current_exception();
            state->result.reject(error);
            QTimer::singleShot(0, [state, error] {
                if (!state->consumed)
                    reportUnobservedEngineFailure(error);
            });
        }
    }

    static void settle(std::shared_ptr<State> state, QCoro::Task<T> work)
    {
        // The coroutine keeps itself alive through its own frame; its errors are caught inside.
        auto task = settleTask(std::move(state), std::move(work));
        Q_UNUSED(task);
    }

    std::shared_ptr<State> m_state;
};

} // namespace dorvalink::engine
