// The output folder: what its controller reads and reports here, and the folder button's texts.

#include "workspace/workspace_screen_state.h"

#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "workspace/bottom_bar/folder_path_label.h"
#include "workspace/control/output_folder_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/services/workspace_services.h"

namespace dorvalink::workspace {

// Supplies the folder controller with the screen's services and callbacks, and makes the folder
// button's label and tooltip. Both texts are worked out from the controller and the document at
// each call, so the rebuilds connected to the picker and the folder are enough to keep them
// current.
OutputFolderInputs WorkspaceScreenState::outputFolderInputs()
{
    OutputFolderInputs inputs;
    inputs.channels = m_services->channels;
    // Asked through a function because the restore begins only in start(), after the folder
    // controller has been built with these inputs.
    inputs.store = [this] { return m_restore->store(); };
    inputs.isAlive = [this] { return m_mounted; };
    // The estimate runs detached, so the controller does not wait for it, and a failure appears as
    // a message.
    inputs.folderChosen = [this] { startDetached(refreshStorageEstimate()); };
    inputs.showMessage = [this](const QString& message) { startDetached(showMessageDialog(message)); };
    inputs.describeError = [this](const std::exception_ptr& error) { return describeError(error); };
    return inputs;
}

QString WorkspaceScreenState::outputFolderButtonLabel() const
{
    // Tested first, so an open picker hides a folder that is already set.
    if (m_outputFolder->isPickerOpen())
        return shell::translateForState(QStringLiteral("폴더 창 여는 중…"));
    const std::optional<QString>& folder = m_document->outputFolder();
    if (!folder)
        return shell::appLocalizationsOf().notSetLabel();
    return abbreviateFolderPath(*folder);
}

QString WorkspaceScreenState::outputFolderTooltip() const
{
    const std::optional<QString>& folder = m_document->outputFolder();
    const QString where = folder ? *folder : shell::translateForState(QStringLiteral("저장 위치를 아직 선택하지 않았습니다."));
    return shell::appLocalizationsOf().outputFolderLabel() + QStringLiteral(": ") + where;
}

} // namespace dorvalink::workspace
