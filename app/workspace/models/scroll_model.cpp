/*
 * Stores the reported offset and extent together before emitting scrolled(), and stays silent when
 * both are unchanged.
 */
#include "workspace/models/scroll_model.h"

namespace dorvalink::workspace {

void ScrollModel::setPosition(double offset, double viewportExtent)
{
    if (offset == m_offset && viewportExtent == m_viewportExtent)
        return;
    m_offset = offset;
    m_viewportExtent = viewportExtent;
    Q_EMIT scrolled();
}

} // namespace dorvalink::workspace
