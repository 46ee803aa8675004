#pragma once

// Tooltips that honour the app-wide tooltip switch. The message always stays the widget's tool tip, so
// assistive technology reads it; while tooltips are switched off it is simply never shown.

#include <QString>

#include <functional>

class QToolButton;
class QWidget;

namespace dorvalink::shell {

// Gives `child` the tooltip `message` (an empty message leaves the child unchanged).
void appTooltip(QWidget* child, const QString& message);

// Puts every widget of the application under the tooltip setting, including those whose tooltips were
// set without appTooltip. The app shell calls it once at start-up.
void installAppWideTooltipGate();

struct IconButtonOptions {
    QString tooltip;
    QString automationKey;
    int iconSize = 20;
    int minimumSide = 0; // 0: the button's own size
};

// An icon button; without an action it is disabled.
QToolButton* appIconButton(const QString& icon, std::function<void()> action, const IconButtonOptions& options = {},
                           QWidget* parent = nullptr);

} // namespace dorvalink::shell
