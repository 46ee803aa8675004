// The output folder: the host's folder panel, the remembered path, and the folder button's texts.

#include "workspace/workspace_screen_state.h"

#include "data/workspace_preference_keys.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "platform/folder_picker.h"
#include "workspace/bottom_bar/folder_path_label.h"
#include "workspace/document/workspace_document.h"
#include "workspace/services/workspace_services.h"

namespace dorvalink::workspace {

QCoro::Task<void> WorkspaceScreenState::chooseOutputFolder()
{
    const QPointer<WorkspaceScreenState> state = self();
    if (isFolderPickerOpen)
        co_return;
    rebuild(WorkspaceConcern::screen, [this] { isFolderPickerOpen = true; });

    const platform::FolderPicker picker(m_services->channels);
    std::optional<QString> chosen;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QString>> choosing = picker.chooseDirectory(
            shell::translateForState(QStringLiteral("워터마크 PDF를 저장할 폴더를 선택하세요")), m_document->outputFolder());
        chosen = co_await std::move(choosing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted(state))
        co_return;

    if (chosen) {
        m_document->setOutputFolder(*chosen);
        if (preferences) {
            const std::shared_ptr<platform::PreferencesStore> store = preferences;
            try {
                QCoro::Task<bool> remembering = store->setString(QString(data::kLastOutputDirectoryKey), *chosen);
                const bool stored = co_await std::move(remembering);
                // A refused write would bring the old folder back at the next start without a word.
                if (!stored)
                    throw StateError(QStringLiteral("선택한 출력 폴더를 저장하지 못했습니다."));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!mounted(state))
                co_return;
        }
        // The free space shown must be the new folder's, whether or not the path could be remembered.
        startDetached(refreshStorageEstimate());
    }
    if (failure)
        startDetached(showMessageDialog(QStringLiteral("폴더 선택 창을 열지 못했습니다: ") + describeError(failure)));
    rebuild(WorkspaceConcern::screen, [this] { isFolderPickerOpen = false; });
}

QString WorkspaceScreenState::outputFolderButtonLabel() const
{
    if (isFolderPickerOpen)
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
