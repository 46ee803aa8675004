#pragma once

// Korean source texts of the workspace screen state that more than one of its files shows (translated
// when shown).

#include <QString>

namespace dorvalink::workspace {

// The refusal of an edit while the workspace could not be restored and nothing can be saved.
inline QString readOnlyWorkspaceMessage()
{
    return QStringLiteral("저장된 작업 공간을 불러오지 못해 이번 실행에서는 변경 내용을 저장할 수 없습니다.");
}

// While the stored workspace could not be read, a backup can only bring it back whole.
inline QString onlyReplaceWhileReadOnlyMessage()
{
    return QStringLiteral("저장된 작업 공간을 불러오지 못했습니다. 지금은 전체 백업을 전체 교체로 가져올 수만 있습니다.");
}

} // namespace dorvalink::workspace
