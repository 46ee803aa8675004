/*
 * Builds the bar's two buttons and refreshes both of them in a single pass. Clicks go out through
 * the input functions, and texts and states come back in through sync(), which pulls everything
 * again instead of tracking what changed. The constructor creates the buttons first, then connects
 * the change sources, then syncs once, since sync() uses both buttons without a null check.
 * Changes of the UI language and of the tooltip setting run the same sync().
 */
#include "workspace/bottom_bar/workspace_bottom_bar.h"

#include "localization/settings_scopes.h"
#include "localization/tooltip_settings.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/text_size.h"
#include "workspace/bottom_bar/bar_button.h"
#include "workspace/screen/workspace_layout.h"

#include <QHBoxLayout>
#include <QPainter>

namespace dorvalink::workspace {

namespace {

constexpr int kFolderButtonMaxWidth = 190;
constexpr int kFolderIconSide = 18;
constexpr int kExportIconSide = 20;
constexpr int kSpinnerSide = 17;
constexpr int kButtonGap = 4;
constexpr int kSideMargin = 12;
constexpr QSize kExportMinimum{108, 34};
constexpr QSize kFolderMinimum{0, 34};

// The progress face is shown as a spinner and does not come here; a new icon value would fall
// through to the upload icon.
QString exportIconName(ExportButtonIcon icon)
{
    return icon == ExportButtonIcon::warning ? QStringLiteral("warning_amber") : QStringLiteral("file_upload_outlined");
}

} // namespace

WorkspaceBottomBar::WorkspaceBottomBar(WorkspaceBottomBarInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("workspace-bottom-bar"));
    setFixedHeight(kBottomBarHeight);

    m_folder = new BarButton(BarButton::Look::flat, QStringLiteral("workspace-output-folder"), kFolderIconSide,
                             kFolderMinimum, this);
    m_folder->setIconName(QStringLiteral("folder_outlined"));
    m_folder->setMaximumWidth(kFolderButtonMaxWidth);
    shell::setTextSize(m_folder, 13);
    connect(m_folder, &QAbstractButton::clicked, this, [this] { m_inputs.chooseFolder(); });

    m_export = new BarButton(BarButton::Look::accent, QStringLiteral("workspace-export-button"), kExportIconSide,
                             kExportMinimum, this);
    shell::setTextSize(m_export, 13, QFont::DemiBold);
    connect(m_export, &QAbstractButton::clicked, this, [this] { m_inputs.startExport(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    row->setSpacing(0);
    // The stretch takes the spare width, which pushes both buttons to the right end.
    row->addStretch(1);
    row->addWidget(m_folder);
    row->addSpacing(kButtonGap);
    row->addWidget(m_export);

    m_inputs.followChanges(this, [this] { sync(); });
    followSettingsServices();
    sync();
}

void WorkspaceBottomBar::followSettingsServices()
{
    shell::followUiLanguage(this, [this] { sync(); });
    // Tooltips are set in sync(), so switching them on or off has to run it again; without a
    // settings object only this trigger is left out.
    if (auto* tooltips = shell::tooltipSettingsOf())
        connect(tooltips, &shell::TooltipSettings::enabledChanged, this, &WorkspaceBottomBar::sync);
}

void WorkspaceBottomBar::sync()
{
    // A path too long for the button keeps its start and the folder's own name; other labels lose their end.
    m_folder->setLabel(m_inputs.folderLabel(), m_inputs.folderLabelIsPath() ? Qt::ElideMiddle : Qt::ElideRight);
    m_folder->setEnabled(m_inputs.canChooseFolder());
    shell::appTooltip(m_folder, m_inputs.folderTooltip());

    // Computed once and handed to both the face and the tooltip, so the two describe the same
    // plan.
    const ExportOutlook outlook = m_inputs.exportOutlook();
    const ExportButtonFace face = m_inputs.exportButtonFace(outlook);
    if (face.icon == ExportButtonIcon::progress)
        m_export->showSpinner(kSpinnerSide);
    else
        m_export->setIconName(exportIconName(face.icon));
    m_export->setLabel(face.label);
    m_export->setEnabled(face.enabled);
    // True for the warning face as well as for a running export.
    m_export->setReportsProgress(face.icon != ExportButtonIcon::upload);
    shell::appTooltip(m_export, m_inputs.exportButtonTooltip(outlook));
}

void WorkspaceBottomBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), shell::themeColorsOf(this).divider);
}

} // namespace dorvalink::workspace
