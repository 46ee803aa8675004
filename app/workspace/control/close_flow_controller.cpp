#include "workspace/control/close_flow_controller.h"

namespace dorvalink::workspace {

CloseFlowController::CloseFlowController(CloseFlowInputs inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
}

void CloseFlowController::interceptClose(bool intercept)
{
    if (m_inputs.window)
        m_inputs.window->setPreventClose(intercept);
}

void CloseFlowController::setClosing(bool closing)
{
    m_closing = closing;
    Q_EMIT closingChanged();
}

void CloseFlowController::setQuitting(bool quitting)
{
    m_quitting = quitting;
    Q_EMIT quittingChanged();
}

void CloseFlowController::requestClose()
{
    if (m_closing || m_quitting)
        return;
    setClosing(true);
    m_inputs.runDetached(handleCloseRequest());
}

QCoro::Task<void> CloseFlowController::handleCloseRequest()
{
    const QPointer<CloseFlowController> guard = self();
    std::exception_ptr failure;
    try {
        if (!m_inputs.isExporting()) {
            QCoro::Task<void> confirming = confirmRecipeChangesAndQuit();
            co_await std::move(confirming);
        } else {
            // Waits for the run's work to end also before its dialog opens, so no part of the run outlives
            // the window.
            const SharedPromise<void> runEnded = m_inputs.stopExportForClose();
            co_await runEnded;
            if (!guard)
                co_return;
            QCoro::Task<void> quitting = quit();
            co_await std::move(quitting);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    if (failure) {
        m_quitting = false;
        interceptClose(true);
        if (m_inputs.isAlive()) {
            m_inputs.closeFailed();
            QCoro::Task<void> shown = m_inputs.showMessage(m_inputs.describeError(failure));
            co_await std::move(shown);
            if (!guard)
                co_return;
        }
    }
    setClosing(false);
}

QCoro::Task<void> CloseFlowController::confirmRecipeChangesAndQuit()
{
    const QPointer<CloseFlowController> guard = self();
    if (const std::optional<QString> recipeName = m_inputs.modifiedRecipeName()) {
        QCoro::Task<bool> keeping = keepChangedRecipe(*recipeName);
        const bool goOn = co_await std::move(keeping);
        if (!goOn || !alive(guard))
            co_return;
    }
    QCoro::Task<void> quitting = quit();
    co_await std::move(quitting);
}

QCoro::Task<bool> CloseFlowController::keepChangedRecipe(QString recipeName)
{
    const QPointer<CloseFlowController> guard = self();
    QCoro::Task<std::optional<RecipeChangesChoice>> asking = m_inputs.dialogs->askRecipeChanges(recipeName);
    const std::optional<RecipeChangesChoice> choice = co_await std::move(asking);
    if (!alive(guard) || !choice)
        co_return false;
    if (*choice == RecipeChangesChoice::discard)
        co_return true;
    QCoro::Task<bool> saving =
        *choice == RecipeChangesChoice::update ? m_inputs.updateActiveRecipe() : m_inputs.saveAsNewRecipe();
    co_return co_await std::move(saving);
}

QCoro::Task<void> CloseFlowController::quit()
{
    const QPointer<CloseFlowController> guard = self();
    setQuitting(true);
    m_inputs.quittingBegan();
    // A backup being written or an import being committed ends first: no file is left half written and no
    // commit is cut short. Then every queued save, its own among them, finishes.
    QCoro::Task<void> settled = m_inputs.settlePendingWrites();
    co_await std::move(settled);
    if (!guard)
        co_return;
    // A finished run's dialog waits for the user; quitting closes it so the run's clean-up ends too.
    m_inputs.closeExportDialog();
    if (!m_inputs.window)
        co_return;
    shell::WindowManager* const window = m_inputs.window;
    QCoro::Task<void> destroying = window->destroyWindow();
    co_await std::move(destroying);
}

} // namespace dorvalink::workspace
