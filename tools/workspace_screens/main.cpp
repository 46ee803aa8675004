// Screenshots of the workspace screen on a virtual X screen, in the five UI languages: the screen, the screen
// with the library overlay, the screen switched to the language while it was shown, the read-only notice, and
// the export progress dialog in every phase. Run it through tools/workspace_screens.sh (Xvfb); usage:
// workspace_screens <output folder>

#include "data/contact_library_storage.h"
#include "data/workspace_preference_keys.h"
#include "engine/pdf_errors.h"
#include "export/describe_error.h"
#include "export/export_progress_notifier.h"
#include "export/export_summary.h"
#include "export/export_texts.h"
#include "localization/korean_translation.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/kit/text_size.h"
#include "shell/window/main_window.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/services/widget_workspace_dialogs.h"
#include "workspace/workspace_screen.h"

#include "../screen_shots.h"
#include "../shot_workspace.h"

#include <QDir>

using namespace dorvalink;
using tools::grab;
using tools::pause;
using exporting::ExportPhase;
using exporting::ExportProgressSnapshot;

namespace {

// One export dialog picture to take. The name becomes part of the file name, so two shots with the
// same name would write to the same file. It is a plain pointer, so it must point at text that
// outlives the shot, such as a literal.
struct PhaseShot {
    const char* name;
    ExportProgressSnapshot snapshot;
};

// A failure as the run describes it on a failure line.
template <typename Error>
QString failureText(const Error& error)
{
    // Wraps the error without a throw. The copy has the static type Error, so pass the concrete
    // exception type: through a base reference the derived part would be cut off.
    return exporting::describeError(std::make_exception_ptr(error));
}

// The snapshot texts as a run composes them: in Korean, translated into the UI language where they are made.
QList<PhaseShot> phaseShots()
{
    using shell::translateForState;
    using namespace std::chrono_literals;
    // Fills what the phases have in common: a run of 12 into 4 folders. Status, failures,
    // completed folders and limit advice are left to the code below. The texts are translated
    // during the call, so phaseShots() has to run while the wanted locale is installed.
    const auto base = [](ExportPhase phase, int saved, int attempted) {
        ExportProgressSnapshot snapshot = ExportProgressSnapshot::initial(12);
        snapshot.phase = phase;
        snapshot.saved = saved;
        snapshot.attempted = attempted;
        snapshot.outputFolderPath = QStringLiteral("/home/user/출력/dorvalink_2026-01-02_03-04-05");
        snapshot.workloadLabel = translateForState(QStringLiteral("총 168페이지 · 최대 원본 210×297mm · 300 DPI"));
        snapshot.folderCount = 4;
        snapshot.dpi = 300;
        snapshot.elapsedSeconds = 14;
        return snapshot;
    };
    // The numbers are kept plausible together: 12 outputs over 4 folders make 3 per folder, so 5
    // saved means one completed folder and 2 outputs in the next.
    ExportProgressSnapshot working = base(ExportPhase::working, 5, 5);
    working.status = QStringLiteral("text-14p-tracemonkey.pdf · ") + translateForState(QStringLiteral("이미지화 준비·처리 중"));
    working.rasterPagesDone = 74;
    working.rasterPagesTotal = 168;
    working.completedFolderPaths = {QStringLiteral("/home/user/출력/dorvalink_2026-01-02_03-04-05/홍길동 님")};
    ExportProgressSnapshot stopping = base(ExportPhase::stopping, 6, 6);
    stopping.status = QStringLiteral("report.pdf · ") + translateForState(QStringLiteral("PDF 저장 중"));
    stopping.stopSlow = true;
    ExportProgressSnapshot stopped = base(ExportPhase::stopped, 6, 7);
    ExportProgressSnapshot success = base(ExportPhase::success, 12, 12);
    // 14200ms matches the 14 elapsed seconds set in base.
    success.status = exporting::savedSummaryStatus(12, 0, 14200ms);
    success.completedFolderPaths = {QStringLiteral("/out/batch/홍길동 님"), QStringLiteral("/out/batch/Anna Kim"),
                                    QStringLiteral("/out/batch/영업팀 이준호 님"), QStringLiteral("/out/batch/CONFIDENTIAL")};
    // 10 saved and 2 failed add up to the 12 attempted. The two failures fall in different
    // folders, so only the other two of the four are listed as completed: 3 + 3 + 2 + 2 = 10.
    ExportProgressSnapshot partial = base(ExportPhase::partial, 10, 12);
    partial.failed = 2;
    partial.status = exporting::savedSummaryStatus(10, 2, 63s);
    const QString damaged = failureText(engine::PdfEngineException(QStringLiteral("damaged PDF: unable to find trailer")));
    partial.failures = {QStringLiteral("홍길동 님 / scan.pdf: ") + damaged, QStringLiteral("Anna Kim / scan.pdf: ") + damaged};
    partial.completedFolderPaths = {QStringLiteral("/out/batch/영업팀 이준호 님"), QStringLiteral("/out/batch/CONFIDENTIAL")};
    ExportProgressSnapshot failed = base(ExportPhase::failed, 0, 12);
    failed.failed = 12;
    failed.status = exporting::nothingSavedStatus();
    failed.failures = {QStringLiteral("홍길동 님 / a.pdf: ") + failureText(engine::PdfPasswordRequiredException())};
    ExportProgressSnapshot memoryStopped = base(ExportPhase::memoryStopped, 3, 4);
    memoryStopped.failed = 1;
    // The 300 passed with the exception is the same value as the snapshot's dpi; change both
    // together.
    memoryStopped.limitAdvice = exporting::limitStopAdvice(
        engine::PdfLimitException(engine::PdfLimitReason::embeddedDecode, QStringLiteral("/in/book.pdf"), 2), 300);
    ExportProgressSnapshot blocked = base(ExportPhase::preflightBlocked, 0, 0);
    blocked.failed = 1;
    // Used twice, as the failure line and as the first line of the advice, so the two texts agree.
    const QString overLimit = QStringLiteral("poster.pdf · ") + translateForState(QStringLiteral("1페이지 처리 한도 초과"));
    blocked.failures = {overLimit};
    blocked.limitAdvice = overLimit + u'\n' + translateForState(QStringLiteral("페이지 크기가 처리 한도를 넘어요. 페이지의 실제 크기를 줄여 다시 시도해 주세요."));
    return {{"working", working}, {"stopping", stopping}, {"stopped", stopped},       {"success", success},
            {"partial", partial}, {"failed", failed},     {"memory-stopped", memoryStopped}, {"preflight-blocked", blocked}};
}

// The screen built in another language (Korean, or English for Korean) with the overlay open and the recipe
// panel's advanced settings and protection shown, then switched to `tag` as the settings menu does: with the
// overlay and without.
QCoro::Task<bool> shootLiveSwitch(QString tag, QDir out)
{
    shell::LocaleController locale;
    // The starting language has to differ from the tag, or the later setLocale would switch
    // nothing: "ko" starts in English, any other tag in Korean.
    locale.setLocale(QLocale(tag == QLatin1String("ko") ? QStringLiteral("en") : QStringLiteral("ko")));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::refreshTextSizes();

    shell::MainWindow window;
    workspace::WorkspaceScreen* screen =
        tools::showShotWorkspace(window, std::make_shared<platform::InMemoryPreferencesStore>(),
                                 std::make_shared<workspace::WidgetWorkspaceDialogs>(&window));
    // Waits until the restore has ended, so the recipe and overlay changes below are made on the
    // restored state and not in the middle of it.
    const SharedPromise<void> restored = screen->state().workspaceRestore().ended();
    co_await restored;
    workspace::WorkspaceScreenState& state = screen->state();
    // This flips the setting rather than setting it, so it shows the advanced settings only if
    // they start out closed.
    state.recipeController().toggleAdvancedSettings();
    state.recipeController().setProtectPdf(true);
    state.recipeController().setRequireOpenPassword(true);
    state.libraryOverlay().setOpen(true);
    co_await pause(300);

    // The switch under test: the window and screen built above stay alive, and the text sizes are
    // refreshed after the locale changes, as at the start.
    locale.setLocale(QLocale(tag));
    shell::refreshTextSizes();
    co_await pause(300);
    bool saved = grab(window, out.filePath(QStringLiteral("workspace-live-switch-overlay-%1.png").arg(tag)));
    state.libraryOverlay().setOpen(false);
    co_await pause(300);
    // &= does not short-circuit, so this picture is taken even if the first one failed, and the
    // result still reports that failure.
    saved &= grab(window, out.filePath(QStringLiteral("workspace-live-switch-%1.png").arg(tag)));
    co_return saved;
}

// With damagedStore it takes one picture, the read-only notice. Otherwise it takes ten: the
// screen, the overlay and eight export phases. The parameters are taken by value because the
// coroutine still uses them after it has been suspended.
QCoro::Task<bool> shootLanguage(QString tag, QDir out, bool damagedStore)
{
    shell::LocaleController locale;
    locale.setLocale(QLocale(tag));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::refreshTextSizes();

    shell::MainWindow window;
    auto store = std::make_shared<platform::InMemoryPreferencesStore>();
    // The broken library value has to be in the store before the screen is built on it, so that
    // the restore meets it.
    if (damagedStore)
        co_await store->setString(data::kContactLibraryKey, QStringLiteral("{"));
    auto dialogs = std::make_shared<workspace::WidgetWorkspaceDialogs>(&window);
    workspace::WorkspaceScreen* screen = tools::showShotWorkspace(window, store, dialogs);
    const SharedPromise<void> restored = screen->state().workspaceRestore().ended();
    co_await restored;
    co_await pause(400);

    bool saved = true;
    // This branch has to return: dialogs is null after the reset, and the loop below calls through
    // it.
    if (damagedStore) {
        dialogs.reset(); // the restore's message dialog stays in the picture
        saved = grab(window, out.filePath(QStringLiteral("workspace-readonly-%1.png").arg(tag)));
        co_return saved;
    }
    saved &= grab(window, out.filePath(QStringLiteral("workspace-%1.png").arg(tag)));
    screen->state().libraryOverlay().setOpen(true);
    co_await pause(300);
    saved &= grab(window, out.filePath(QStringLiteral("workspace-overlay-%1.png").arg(tag)));
    screen->state().libraryOverlay().setOpen(false);

    // The shots are composed here, while the locale installed above is in force, so their texts
    // come out in this language.
    for (const PhaseShot& shot : phaseShots()) {
        workspace::ExportProgressDialogInputs inputs;
        // The notifier gets one fixed snapshot and no updates follow, so the dialog stands still
        // in that phase.
        inputs.snapshots = std::make_shared<exporting::ExportProgressNotifier>(shot.snapshot);
        inputs.onStop = [] {};
        // The co_return makes this empty lambda a coroutine, which it must be to return a Task.
        inputs.openFolder = [](QString) -> QCoro::Task<void> { co_return; };
        const workspace::ExportProgressDialogHandle handle = dialogs->showExportProgress(inputs);
        co_await pause(400);
        // For example, the shot "memory-stopped" with the tag "ko" gives
        // export-dialog-memory-stopped-ko.png.
        saved &= grab(window, out.filePath(QStringLiteral("export-dialog-%1-%2.png").arg(QLatin1String(shot.name), tag)));
        handle.close();
        // Waits for this dialog to be gone before the next phase opens its own, so that no picture
        // shows two dialogs.
        const SharedPromise<void> closed = handle.closed;
        co_await closed;
    }
    co_return saved;
}

} // namespace

// The exit code is whatever shootInEachLanguage returns; the lambda tells it whether all pictures
// of one language were saved.
int main(int argc, char** argv)
{
    return tools::shootInEachLanguage(argc, argv, "workspace_screens", [](QString tag, QDir out) -> QCoro::Task<bool> {
        // A QCoro task starts running when it is created, so each one is created only after the
        // previous has been awaited. The runs must not overlap, since each installs its own locale
        // and opens its own window. A failed run does not keep the later ones from starting.
        // Together they make 10 + 1 + 2 = 13 pictures per language.
        QCoro::Task<bool> plain = shootLanguage(tag, out, false);
        bool saved = co_await std::move(plain);
        QCoro::Task<bool> damaged = shootLanguage(tag, out, true);
        saved &= co_await std::move(damaged);
        QCoro::Task<bool> live = shootLiveSwitch(tag, out);
        saved &= co_await std::move(live);
        co_return saved;
    });
}
