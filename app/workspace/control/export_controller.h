#pragma once

// The export as the screen runs it: one run at a time over the request the screen builds at the click, its
// refusals as messages, the folder question, the progress dialog over the export runner, and the bottom
// bar's storage estimate (the sources' total size and the output folder's free space). Everything of the
// screen comes in as `ExportControllerInputs`, so a test builds the real controller with fakes.

#include "common/async.h"
#include "engine/fonts/font_fallback.h"
#include "export/export_refusal.h"
#include "export/export_request.h"
#include "export/export_run.h"
#include "export/export_runner.h"
#include "workspace/control/export_activity.h"
#include "workspace/services/workspace_dialogs.h"
#include "workspace/services/workspace_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::workspace {

struct ExportControllerInputs {
    // The dialogs, free space, temporary folder and folder opener.
    WorkspaceServices services;
    // False once the screen has gone: nothing is taken or shown afterwards.
    std::function<bool()> isAlive;
    // True while the window closes: a run's failure is then not shown.
    std::function<bool()> isClosing;
    // The screen's request and the runner's environment as they are now.
    std::function<exporting::ExportRequest()> buildRequest;
    std::function<exporting::ExportRunEnvironment()> runEnvironment;
    // Asks for an output folder in place of a missing one; the folder chosen, none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> chooseOutputFolder;
    // A message dialog over a Korean source text; done when closed.
    std::function<QCoro::Task<void>(QString text)> showMessage;
    // A font notice of the run, and the settings of a run that saved PDFs, stored as the last-used ones.
    std::function<void(const engine::FontNoticeUpdate&)> applyFontNotice;
    std::function<QCoro::Task<void>(data::WatermarkSettings)> rememberSettings;
};

class ExportController : public QObject {
    Q_OBJECT

public:
    explicit ExportController(ExportControllerInputs inputs, QObject* parent = nullptr);

    // ---- The run ----

    bool isRunning() const { return m_running; }
    // Whether one runs, whether a processing limit stopped it (shown until the run ends), and the outputs it
    // has saved.
    ExportActivity activity() const { return {m_running, m_limitStopped, m_savedCount}; }

    // One export of the request as it is now; does nothing while one runs. The checks without the disk
    // first, then the folder question when the folder is missing, the free space, and the run under its
    // progress dialog, which the user closes. A failure is shown unless the window closes meanwhile.
    QCoro::Task<void> run();
    // Asks the running export to stop where it is (the screen's end).
    void requestStop();
    // The window's close: asks the run to stop, notes the stop for its summary, and settles when the run's
    // work has ended (at once when none runs).
    SharedPromise<void> stopForClose();
    // Closes the running export's progress dialog, if one is open (the quit step).
    void closeProgressDialog();

    // ---- The storage estimate ----

    // The sources' total size and the output folder's free space of the last estimate; none before one.
    std::optional<qint64> sourceBytesEstimate() const { return m_sourceBytes; }
    std::optional<qint64> freeBytesEstimate() const { return m_freeBytes; }
    bool isEstimatingStorage() const { return m_estimating; }
    // Sums the sources' sizes and asks the folder's free space; one estimate at a time, a failure keeps
    // the last one.
    QCoro::Task<void> refreshStorageEstimate(QStringList sourcePaths, std::optional<QString> outputFolder);
    // The sources are gone: their sum is zero until the next estimate.
    void clearSourceBytes();

Q_SIGNALS:
    // A run started or ended.
    void runningChanged();
    // The running export saved another output.
    void savedCountChanged();
    // A processing limit stopped the run.
    void limitStopped();
    void storageEstimateChanged();

private:
    QPointer<ExportController> self() { return QPointer<ExportController>(this); }
    // The controller and its screen are both still there.
    static bool alive(const QPointer<ExportController>& guard);
    static QCoro::Task<void> rememberWhileAlive(QPointer<ExportController> guard, data::WatermarkSettings settings);
    QCoro::Task<void> runChecked(std::shared_ptr<exporting::ExportRun> run, SharedPromise<void> workEnded);
    QCoro::Task<void> runUnderDialog(exporting::ExportRequest request, std::shared_ptr<exporting::ExportRun> run,
                                     SharedPromise<void> workEnded);
    exporting::ExportRunHooks runHooks(const exporting::ExportRequest& request);
    QCoro::Task<void> showRefusal(exporting::ExportRefusal refusal);

    ExportControllerInputs m_inputs;

    bool m_running = false;
    bool m_limitStopped = false;
    int m_savedCount = 0;
    // The running export's stop flag, the promise its work settles when it ends, the runner's note of a stop
    // asked elsewhere, and its progress dialog.
    std::shared_ptr<exporting::ExportRun> m_run;
    std::optional<SharedPromise<void>> m_workEnded;
    std::function<void()> m_stopNotice;
    std::optional<ExportProgressDialogHandle> m_dialog;

    std::optional<qint64> m_sourceBytes;
    std::optional<qint64> m_freeBytes;
    bool m_estimating = false;
};

} // namespace dorvalink::workspace
