// What the export controller takes from the screen: the request at the click, the runner's environment, the
// folder question and the screen's messages and notices.

#include "workspace/workspace_screen_state.h"

#include "workspace/control/close_flow_controller.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/output_folder_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/document/workspace_document.h"

namespace dorvalink::workspace {

// Gives the export controller what it takes from the screen, mostly as functions it can call when
// it needs a value. The request and the runner's environment are assembled afresh on each call, so
// they show the document and the services as they stand at that moment. exportControllerInputs
// ties these functions together while the constructor builds the controller. The folder question
// is the part that waits for the user and can outlive the screen.
exporting::ExportRequest WorkspaceScreenState::buildExportRequest() const
{
    exporting::ExportRequest request;
    request.texts = taskWatermarks();
    request.sourcePdfs = m_document->sources().paths();
    const QMap<QString, QString>& passwords = m_document->sources().passwords();
    // The pairs are copied into the request's own container, so passwords changed in the document
    // later do not reach a request already built.
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it)
        request.sourcePasswords.insert(it.key(), it.value());
    request.recipe = m_document->recipe();
    request.openPassword = m_document->openPassword();
    request.outputFolder = m_document->outputFolder();
    return request;
}

exporting::ExportRunEnvironment WorkspaceScreenState::exportRunEnvironment() const
{
    exporting::ExportRunEnvironment environment;
    environment.engine = m_services->stampEngine();
    environment.stamper = m_services->stampOutput;
    environment.freeBytes = m_services->freeBytes;
    environment.temporaryFolder = m_services->temporaryFolder();
    environment.clock = m_services->clock;
    environment.now = m_services->now;
    environment.tick = m_services->exportTick;
    environment.fontSources = m_fonts->fallbackSources();
    return environment;
}

ExportControllerInputs WorkspaceScreenState::exportControllerInputs()
{
    // Each function returns the task of a member coroutine, so no coroutine keeps a lambda's captures.
    ExportControllerInputs inputs;
    // Taken once, at construction, which is why the constructor fills in the missing services
    // before it asks for these inputs.
    inputs.services = *m_services;
    // False until start() and again after dispose(), even while the object itself still exists.
    inputs.isAlive = [this] { return m_mounted; };
    inputs.isClosing = [this] { return m_closeFlow->isClosing(); };
    inputs.buildRequest = [this] { return buildExportRequest(); };
    inputs.runEnvironment = [this] { return exportRunEnvironment(); };
    inputs.chooseOutputFolder = [this] { return chooseMissingOutputFolder(); };
    inputs.showMessage = [this](QString text) { return showMessageDialog(std::move(text)); };
    inputs.applyFontNotice = [this](const engine::FontNoticeUpdate& notice) { applyFontNotice(notice); };
    inputs.rememberSettings = [this](data::WatermarkSettings settings) {
        return m_recipeController->rememberExportSettings(std::move(settings));
    };
    return inputs;
}

QCoro::Task<std::optional<QString>> WorkspaceScreenState::chooseMissingOutputFolder()
{
    const QPointer<WorkspaceScreenState> state = self();
    // The old folder is cleared before the question, so a dialog that sets nothing leaves an empty
    // result and not the previous folder.
    m_document->setOutputFolder(std::nullopt);
    QCoro::Task<void> choosing = m_outputFolder->choose();
    co_await std::move(choosing);
    // The screen can be destroyed while the dialog is open; the guard is tested before m_document
    // is touched again.
    if (!state)
        co_return std::nullopt;
    co_return std::optional<QString>(m_document->outputFolder());
}

} // namespace dorvalink::workspace
