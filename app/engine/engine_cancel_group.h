#pragma once

// Stops the engine work of one run. The run has each engine operation watched as it starts; cancelling
// the group cancels every watched operation still pending, so the engine job in flight stops where it is
// (also while it waits on one of its channels), and an operation watched after that is cancelled at once.
// Disposals are never watched: they must run after a stop too. UI thread only.

#include "engine/engine_cancel_token.h"
#include "engine/engine_operation.h"

#include <memory>
#include <vector>

namespace dorvalink::engine {

class EngineCancelGroup {
public:
    bool isCancelled() const { return m_cancelled; }
    // Cancels every watched operation; a second call does nothing.
    void cancel();

    template <typename T>
    EngineOperation<T> watch(EngineOperation<T> operation)
    {
        add(operation.token());
        return operation;
    }

private:
    void add(const EngineCancelTokenPtr& token);

    bool m_cancelled = false;
    std::vector<std::weak_ptr<EngineCancelToken>> m_tokens;
};

using EngineCancelGroupPtr = std::shared_ptr<EngineCancelGroup>;

// The operation, watched by `group` when there is one.
template <typename T>
EngineOperation<T> watchedBy(const EngineCancelGroupPtr& group, EngineOperation<T> operation)
{
    return group ? group->watch(std::move(operation)) : std::move(operation);
}

} // namespace dorvalink::engine
