/*
 * Lays out the undo, redo, account and settings buttons in a row of fixed size and mirrors state
 * that is held elsewhere. The constructor builds the widgets first and only then connects to the
 * history, the release check, the busy states and the app settings, because the handlers use the
 * widgets without null checks. Narrow notifications refresh just the parts they affect, while
 * sync() refreshes the whole bar. Clicks go out to the history controller, the input functions or
 * the settings menu.
 */
#include "workspace/screen/workspace_top_bar.h"

#include "localization/app_localizations.h"
#include "localization/settings_scopes.h"
#include "localization/tooltip_settings.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/popup_menu.h"
#include "shell/kit/text_size.h"
#include "workspace/control/release_check_controller.h"
#include "workspace/control/workspace_history_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace dorvalink::workspace {

namespace {

// Three square buttons take 84 and the two gaps 16, which leaves 96 for the account button.
constexpr int kBarWidth = 196;
constexpr int kButtonSide = 28;
constexpr int kGap = 8;
constexpr int kAccountLabelWidth = 50;
constexpr int kBadgeSide = 11;

} // namespace

// The history and the release check are held by reference and must outlive the bar. The account,
// followBusyStates and menu state functions are called during construction, so they must be set
// beforehand.
WorkspaceTopBar::WorkspaceTopBar(WorkspaceHistoryController& history, const ReleaseCheckController& releaseCheck,
                                 WorkspaceTopBarInputs inputs, QWidget* parent)
    : QWidget(parent), m_history(history), m_releaseCheck(releaseCheck), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("workspace-top-bar"));
    setFixedSize(kBarWidth, kButtonSide);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_undo = buildHistoryButton(false);
    m_redo = buildHistoryButton(true);
    buildAccountButton();
    buildSettingsButton();
    row->addWidget(m_undo);
    row->addWidget(m_redo);
    row->addSpacing(kGap);
    row->addWidget(m_account, 1);
    row->addSpacing(kGap);
    row->addWidget(m_settings);

    followHistory();
    // The release flag shows in two places, the badge on the button and the mark inside the menu,
    // so both are refreshed.
    connect(&m_releaseCheck, &ReleaseCheckController::releaseFlagChanged, this, [this] {
        m_updateBadge->setVisible(m_releaseCheck.hasAvailableRelease());
        m_menu->sync();
    });
    m_inputs.followBusyStates(this, [this] { syncBusyStates(); });
    followSettingsServices();
    // The connections report later changes only; this reads the state as it is now.
    sync();
}

// One builder serves both directions: `redo` is captured by value and decides which way the click
// steps.
QToolButton* WorkspaceTopBar::buildHistoryButton(bool redo)
{
    shell::IconButtonOptions options;
    options.automationKey = redo ? QStringLiteral("workspace-redo") : QStringLiteral("workspace-undo");
    options.iconSize = 18;
    QToolButton* button = shell::appIconButton(redo ? QStringLiteral("redo") : QStringLiteral("undo"),
                                               [this, redo] { m_history.startUndoRedo(redo); }, options, this);
    button->setFixedSize(kButtonSide, kButtonSide);
    return button;
}

void WorkspaceTopBar::buildAccountButton()
{
    shell::IconButtonOptions options;
    options.automationKey = QStringLiteral("workspace-account-button");
    options.iconSize = 18;
    m_account = shell::appIconButton(QStringLiteral("account_circle_outlined"),
                                     [this] { m_inputs.openAccount(); }, options, this);
    m_account->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Only the height is fixed, since the width comes from the row's stretch.
    m_account->setFixedHeight(kButtonSide);
    shell::setTextSize(m_account, 12);
}

void WorkspaceTopBar::buildSettingsButton()
{
    // The menu receives its own copy of these inputs, so changing m_inputs.menu later would not
    // reach it.
    m_menu = new SettingsMenu(m_releaseCheck, m_inputs.menu, this);
    shell::IconButtonOptions options;
    options.automationKey = QStringLiteral("workspace-settings-button");
    options.iconSize = 18;
    m_settings = shell::appIconButton(QStringLiteral("settings_outlined"), [this] { toggleSettingsMenu(); },
                                      options, this);
    m_settings->setFixedSize(kButtonSide, kButtonSide);

    // The badge is a child of the button and in no layout, so it is placed by hand: x = 28 - 11 =
    // 17 puts it in the top right corner.
    m_updateBadge = new QLabel(QStringLiteral("1"), m_settings);
    m_updateBadge->setObjectName(QStringLiteral("workspace-update-badge"));
    m_updateBadge->setAlignment(Qt::AlignCenter);
    m_updateBadge->setFixedSize(kBadgeSide, kBadgeSide);
    m_updateBadge->move(kButtonSide - kBadgeSide, 0);
    // Without this the badge would take the clicks that land on its corner of the button.
    m_updateBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    shell::setTextSize(m_updateBadge, 8, QFont::Bold);
    // The name selector limits the style to the badge. The radius is an integer division, 11 / 2 =
    // 5, which makes it nearly round.
    m_updateBadge->setStyleSheet(QStringLiteral("#workspace-update-badge{background:%1;color:white;border-radius:%2px}")
                                     .arg(shell::themeColorsOf(this).error.name())
                                     .arg(kBadgeSide / 2));
    m_updateBadge->hide();
}

void WorkspaceTopBar::toggleSettingsMenu()
{
    // The texts determine the menu's width, so they are brought up to date before the menu is
    // aligned to the button.
    m_menu->sync();
    shell::togglePopupMenu(m_menu, m_settings, shell::MenuAlignment::right);
}

void WorkspaceTopBar::followHistory()
{
    // The braced list needs all three signals to have the same type; a signal with other
    // parameters has to be connected separately.
    for (const auto notification :
         {&WorkspaceHistoryController::entriesChanged, &WorkspaceHistoryController::undoRedoRunningChanged,
          &WorkspaceHistoryController::stepReachedScreen})
        connect(&m_history, notification, this, &WorkspaceTopBar::syncHistoryButtons);
}

// The theme and tooltip services are looked up once, so they must be installed before the bar is
// built; a missing one is skipped and not followed later.
void WorkspaceTopBar::followSettingsServices()
{
    shell::followUiLanguage(this, [this] { sync(); });
    if (auto* theme = shell::themeModeControllerOf())
        connect(theme, &shell::ThemeModeController::themeModeChanged, this, &WorkspaceTopBar::sync);
    if (auto* tooltips = shell::tooltipSettingsOf())
        connect(tooltips, &shell::TooltipSettings::enabledChanged, this, &WorkspaceTopBar::sync);
}

void WorkspaceTopBar::sync()
{
    syncHistoryButtons();
    syncAccountButton();
    shell::appTooltip(m_settings, shell::appLocalizationsOf().settingsLabel());
    m_updateBadge->setVisible(m_releaseCheck.hasAvailableRelease());
    m_menu->sync();
}

// In these calls false means undo and true means redo. The tooltips come from the history too, so
// they are renewed together with the enabled states.
void WorkspaceTopBar::syncHistoryButtons()
{
    m_undo->setEnabled(m_history.canApplyStep(false));
    m_redo->setEnabled(m_history.canApplyStep(true));
    shell::appTooltip(m_undo, m_history.buttonTooltip(false));
    shell::appTooltip(m_redo, m_history.buttonTooltip(true));
}

// Leaves out the account label and the badge, which are read from other sources.
void WorkspaceTopBar::syncBusyStates()
{
    syncHistoryButtons();
    m_menu->sync();
}

void WorkspaceTopBar::syncAccountButton()
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    const std::optional<SignedInUser> account = m_inputs.account();
    const QString label = account ? account->email : texts.signInButton();
    // The label is cut with an ellipsis at 50 pixels; the tooltip below carries the full address.
    m_account->setText(m_account->fontMetrics().elidedText(label, Qt::ElideRight, kAccountLabelWidth));
    shell::appTooltip(m_account, account ? texts.viewAccountInformationButton() + QStringLiteral("\n") + account->email
                                         : texts.signInButton());
}

} // namespace dorvalink::workspace
