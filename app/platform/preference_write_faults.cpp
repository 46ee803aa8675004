/*
 * Decides for each write whether it is refused: by ordinal, by key or by remaining count.
 */
#include "platform/preference_write_faults.h"

namespace dorvalink::platform {

void PreferenceWriteFaults::clear()
{
    m_failingKeys.clear();
    m_writesLeft.reset();
    m_failingOrdinal.reset();
}

bool PreferenceWriteFaults::admits(const PreferenceWrite& write)
{
    // Refused writes count too: with 5 seen, failNthWrite(2) refuses the 7th.
    if (++m_seen == m_failingOrdinal)
        return false;
    if (m_failingKeys.contains(write.key))
        return false;
    if (m_writesLeft) {
        if (*m_writesLeft <= 0)
            return false;
        --*m_writesLeft;
    }
    return true;
}

} // namespace dorvalink::platform
