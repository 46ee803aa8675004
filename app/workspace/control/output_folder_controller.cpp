/*
 * Asks the host for an output folder, puts the answer into the document and then tries to store it
 * for the next start. `choose` raises the picker flag before its first wait and lowers it at the
 * end, so a second call in between returns at once. After each wait it asks whether the controller
 * and its screen are still there, and leaves without touching either if not.
 */
#include "workspace/control/output_folder_controller.h"

#include "common/errors.h"
#include "data/workspace_preference_keys.h"
#include "localization/korean_translation.h"
#include "platform/folder_picker.h"
#include "platform/preferences_store.h"
#include "workspace/document/workspace_document.h"

#include <QPointer>

#include <optional>

namespace dorvalink::workspace {

OutputFolderController::OutputFolderController(WorkspaceDocument& document, OutputFolderInputs inputs, QObject* parent)
    : QObject(parent), m_document(document), m_inputs(std::move(inputs))
{
}

QCoro::Task<void> OutputFolderController::choose()
{
    const QPointer<OutputFolderController> self(this);
    const auto alive = [&self] { return self && self->m_inputs.isAlive(); };
    if (m_pickerOpen)
        co_return;
    setPickerOpen(true);

    const platform::FolderPicker picker(m_inputs.channels);
    std::optional<QString> chosen;
    // One slot serves both the panel and the store, so a failure in either still runs on to the
    // message and to lowering the flag.
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QString>> choosing = picker.chooseDirectory(
            shell::translateForState(QStringLiteral("워터마크 PDF를 저장할 폴더를 선택하세요")), m_document.outputFolder());
        chosen = co_await std::move(choosing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return;

    if (chosen) {
        // The document takes the folder before the store is written, so a refused write leaves the
        // choice in force and loses only the remembering.
        m_document.setOutputFolder(*chosen);
        if (const std::shared_ptr<platform::PreferencesStore> store = m_inputs.store()) {
            try {
                QCoro::Task<void> remembering = remember(store, *chosen);
                co_await std::move(remembering);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!alive())
                co_return;
        }
        m_inputs.folderChosen();
    }
    if (failure)
        m_inputs.showMessage(QStringLiteral("폴더 선택 창을 열지 못했습니다: ") + m_inputs.describeError(failure));
    setPickerOpen(false);
}

QCoro::Task<void> OutputFolderController::remember(std::shared_ptr<platform::PreferencesStore> store, QString folder)
{
    QCoro::Task<bool> storing = store->setString(QString(data::kLastOutputDirectoryKey), folder);
    const bool stored = co_await std::move(storing);
    // A refused write would bring the old folder back at the next start without a word.
    if (!stored)
        throw StateError(QStringLiteral("선택한 출력 폴더를 저장하지 못했습니다."));
}

void OutputFolderController::setPickerOpen(bool open)
{
    m_pickerOpen = open;
    Q_EMIT pickerOpenChanged();
}

} // namespace dorvalink::workspace
