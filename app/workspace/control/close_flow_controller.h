#pragma once

// The window's close button: a running export is stopped and waited for; otherwise a changed active recipe
// is offered for keeping. Then quitting: the previews and timers stop, a running backup or import and the
// queued saves finish, and the window is destroyed. While the screen lives the close button only reports
// "close" to it. What it reads of the rest of the screen comes in as `CloseFlowInputs`, so a test builds the
// real controller with fakes.

#include "common/async.h"
#include "shell/window/window_manager.h"
#include "workspace/services/workspace_dialogs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::workspace {

struct CloseFlowInputs {
    // The window whose close is intercepted and which is destroyed at the end; none in a window-less test.
    shell::WindowManager* window = nullptr;
    // Asks what to do with a changed active recipe.
    std::shared_ptr<WorkspaceDialogs> dialogs;
    // False once the screen has gone: nothing is asked or shown afterwards.
    std::function<bool()> isAlive;
    // The export: whether one runs, its stop for the close (settled when the run's work has ended) and
    // closing its finished run's dialog.
    std::function<bool()> isExporting;
    std::function<SharedPromise<void>()> stopExportForClose;
    std::function<void()> closeExportDialog;
    // The active recipe's name while the screen's settings differ from it; none otherwise.
    std::function<std::optional<QString>()> modifiedRecipeName;
    // Keeps the changed settings in the active recipe, or as a new one; false when nothing was stored.
    std::function<QCoro::Task<bool>()> updateActiveRecipe;
    std::function<QCoro::Task<bool>()> saveAsNewRecipe;
    // Quitting began: nothing new starts (previews, timers). A failed close resumes the previews.
    std::function<void()> quittingBegan;
    std::function<void()> closeFailed;
    // Done when a running backup or import and the queued saves have finished.
    std::function<QCoro::Task<void>()> settlePendingWrites;
    // A message dialog over a Korean source text; done when closed.
    std::function<QCoro::Task<void>(QString text)> showMessage;
    std::function<QString(std::exception_ptr error)> describeError;
    // Runs a task nobody waits for; its failure is shown in a message.
    std::function<void(QCoro::Task<void> task)> runDetached;
};

class CloseFlowController : public QObject {
    Q_OBJECT

public:
    explicit CloseFlowController(CloseFlowInputs inputs, QObject* parent = nullptr);

    // A close request is being handled (the export's failure messages stay silent meanwhile).
    bool isClosing() const { return m_closing; }
    // Quitting has begun: nothing new starts that the window's end would cut short.
    bool isQuitting() const { return m_quitting; }

    // Whether the close button only reports "close" (while the screen lives) or closes the window.
    void interceptClose(bool intercept);
    // The close button: handled once at a time, never after quitting began.
    void requestClose();
    // The close request's flow; a failure ends the quitting, intercepts the close again and is shown.
    QCoro::Task<void> handleCloseRequest();
    // Offers to keep a changed active recipe (update, save as new or discard), then quits; a cancelled
    // question or a save that did not happen keeps the window.
    QCoro::Task<void> confirmRecipeChangesAndQuit();
    // Stops what would start anew, lets the pending writes finish and destroys the window.
    QCoro::Task<void> quit();

Q_SIGNALS:
    void closingChanged();
    void quittingChanged();

private:
    QPointer<CloseFlowController> self() { return QPointer<CloseFlowController>(this); }
    bool alive(const QPointer<CloseFlowController>& guard) const { return guard && m_inputs.isAlive(); }
    // Whether the user's answer lets the quitting go on (the recipe kept as asked, or discarded).
    QCoro::Task<bool> keepChangedRecipe(QString recipeName);
    void setClosing(bool closing);
    void setQuitting(bool quitting);

    CloseFlowInputs m_inputs;
    bool m_closing = false;
    bool m_quitting = false;
};

} // namespace dorvalink::workspace
