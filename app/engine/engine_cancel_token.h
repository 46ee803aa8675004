#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace dorvalink::engine {

// Cancels one engine request: a flag and at most one callback, run when the token is cancelled.
class EngineCancelToken {
public:
    bool isCancelled() const { return m_cancelled; }

    // Sets the flag, then runs and drops the callback; a second cancel does nothing.
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (auto callback = std::exchange(m_onCancel, nullptr))
            callback();
    }

    // Runs at once when the token is already cancelled.
    void setOnCancel(std::function<void()> callback)
    {
        if (m_cancelled) {
            callback();
            return;
        }
        m_onCancel = std::move(callback);
    }

    void clearOnCancel() { m_onCancel = nullptr; }

private:
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
};

using EngineCancelTokenPtr = std::shared_ptr<EngineCancelToken>;

} // namespace dorvalink::engine
