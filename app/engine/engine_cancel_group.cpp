#include "engine/engine_cancel_group.h"

#include <algorithm>
#include <utility>

namespace dorvalink::engine {

void EngineCancelGroup::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    // A token's callback may start other work; the list is taken first.
    const auto tokens = std::exchange(m_tokens, {});
    for (const auto& weak : tokens) {
        if (auto token = weak.lock())
            token->cancel();
    }
}

void EngineCancelGroup::add(const EngineCancelTokenPtr& token)
{
    if (m_cancelled) {
        token->cancel();
        return;
    }
    std::erase_if(m_tokens, [](const std::weak_ptr<EngineCancelToken>& weak) { return weak.expired(); });
    m_tokens.push_back(token);
}

} // namespace dorvalink::engine
