/*
 * Stores the reported focus state and emits focusChanged() only when it differs, so repeated
 * reports stay silent.
 */
#include "workspace/models/focus_node_model.h"

namespace dorvalink::workspace {

void FocusNodeModel::setHasFocus(bool hasFocus)
{
    if (hasFocus == m_hasFocus)
        return;
    m_hasFocus = hasFocus;
    Q_EMIT focusChanged(hasFocus);
}

} // namespace dorvalink::workspace
