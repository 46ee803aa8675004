#pragma once

#include "data/workspace_history.h"

#include <QString>

namespace dorvalink::data {

// The tooltip of the undo (or redo) button in the UI language given by its tag ("ko", "en", "ja",
// "zh-Hans", "zh-Hant"; anything else reads as Korean): the verb, ": " and the newest entry's label when
// there is one, then " · " and the keyboard shortcut.
QString historyButtonTooltip(const WorkspaceHistory& history, bool redo, const QString& languageTag);

// A change label in the UI language; Korean gives the label itself, an unknown label the empty text.
QString historyLabelText(const QString& label, const QString& languageTag);

} // namespace dorvalink::data
