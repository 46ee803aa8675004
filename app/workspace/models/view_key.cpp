/*
 * Numbers keys from an atomic counter starting at 1, so keys created on different threads differ
 * too.
 */
#include "workspace/models/view_key.h"

#include <atomic>

namespace dorvalink::workspace {

namespace {
std::atomic<quint64> nextViewKey{1};
}

ViewKey::ViewKey() : m_value(nextViewKey.fetch_add(1)) {}

} // namespace dorvalink::workspace
