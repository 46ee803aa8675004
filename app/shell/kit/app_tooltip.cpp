/*
 * Filters tooltip events through one shared object that drops them while the tooltip setting is
 * off, and builds icon buttons that use it. The filter can sit on a single widget or on the whole
 * application. It asks for the setting at each tooltip request, so a change takes effect without
 * touching the widgets.
 */
#include "shell/kit/app_tooltip.h"

#include "shell/kit/app_icon.h"
#include "localization/settings_scopes.h"
#include "localization/tooltip_settings.h"

#include <QApplication>
#include <QEvent>
#include <QToolButton>
#include <QToolTip>

namespace dorvalink::shell {

namespace {

// Swallows tooltip requests while the app's tooltip setting is off (no settings in scope: tooltips show).
class TooltipGate : public QObject {
public:
    // Created on first use and not deleted here, so the filter can outlive the widgets it is
    // installed on.
    static TooltipGate* instance()
    {
        static auto* gate = new TooltipGate;
        return gate;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const TooltipSettings* settings = tooltipSettingsOf();
        if (!settings || settings->enabled())
            return false;
        // Swallowing the event only stops a new tip; one already on screen has to be hidden as
        // well.
        QToolTip::hideText();
        return true;
    }
};

} // namespace

void appTooltip(QWidget* child, const QString& message)
{
    if (message.isEmpty())
        return;
    child->setToolTip(message);
    child->installEventFilter(TooltipGate::instance());
}

void installAppWideTooltipGate()
{
    qApp->removeEventFilter(TooltipGate::instance()); // installing twice filters once
    qApp->installEventFilter(TooltipGate::instance());
}

QToolButton* appIconButton(const QString& icon, std::function<void()> action, const IconButtonOptions& options,
                           QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(makeAppIcon(icon));
    button->setIconSize(QSize(options.iconSize, options.iconSize));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    if (options.minimumSide > 0)
        button->setMinimumSize(options.minimumSide, options.minimumSide);
    if (!options.automationKey.isEmpty())
        button->setObjectName(options.automationKey);
    // Tested before the move below, after which `action` can no longer be relied on to hold the
    // callback.
    button->setEnabled(static_cast<bool>(action));
    if (action)
        QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    appTooltip(button, options.tooltip);
    return button;
}

} // namespace dorvalink::shell
