// Screenshots of the bottom bar in its faces: idle with a folder, a real export at 3 / 6, a real export
// stopped by a limit, no folder and nothing to export, a long folder path, the folder panel opening, and the export
// button's tooltip, in the five UI languages. Run it through tools/bottom_bar_screens.sh (Xvfb);
// usage: bottom_bar_screens <output-folder>
#include "../screen_shots.h"
#include "../shot_workspace.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/host_channels.h"
#include "platform/method_channel.h"
#include "shell/kit/text_size.h"
#include "support/paged_pdf.h"
#include "workspace/bottom_bar/bar_button.h"
#include "workspace/bottom_bar/workspace_bottom_bar.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/output_folder_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/panel_slots.h"
#include "workspace/services/text_workspace_dialogs.h"
#include "workspace/workspace_screen_state.h"

#include <QFile>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>

using namespace dorvalink;
using namespace dorvalink::workspace;

namespace {

// Makes `paths` the listed sources.
void listSources(WorkspaceScreenState& state, const QStringList& paths)
{
    state.sourcePdfs().clear();
    state.sourcePdfs().listChecked(paths);
}

// `pdfs` listed sources and `texts` task texts.
void listWork(WorkspaceScreenState& state, int pdfs, int texts)
{
    QStringList paths;
    for (int i = 0; i < pdfs; ++i)
        paths.append(QStringLiteral("/home/user/pdfs/%1.pdf").arg(i));
    listSources(state, paths);
    QList<data::WatermarkContact> contacts;
    QStringList ids;
    for (int i = 0; i < texts; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        const QString text = QStringLiteral("문구 %1").arg(i);
        contacts.append({id, text, text, text, QString(), true, true});
        ids.append(id);
    }
    state.task().replaceLibraryAndTask(data::ContactLibrary(contacts, {}), ids);
}

// Lists `count` files in `folder` whose sizes add up to `totalBytes` (sparse files: nothing is written).
QStringList sizedFiles(const QString& folder, int count, qint64 totalBytes)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/sized-%2.pdf").arg(folder).arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.resize(totalBytes / count + (i == 0 ? totalBytes % count : 0));
        paths.append(file.fileName());
    }
    return paths;
}

// The host's folder panel: answers the folder the program wants chosen next.
struct ShotFolderPanel {
    ShotFolderPanel()
    {
        channels.setHandler(QString::fromLatin1(platform::kFolderPickerChannel),
                            [this](platform::MethodCall) -> QCoro::Task<platform::MethodReply> {
                                if (!held)
                                    co_return platform::MethodReply::success(QVariant(answer));
                                const SharedPromise<void> shut = *held;
                                co_await SharedPromise<void>(shut);
                                co_return platform::MethodReply::success(QVariant());
                            });
    }

    platform::ChannelRegistry channels;
    QString answer;
    // While set, the panel stays open until it settles and is then cancelled.
    std::optional<SharedPromise<void>> held;
};

// Makes `folder` the output folder the way the user does, through the folder panel.
QCoro::Task<void> chooseFolder(WorkspaceScreenState& state, ShotFolderPanel& panel, QString folder)
{
    panel.answer = std::move(folder);
    QCoro::Task<void> choosing = state.outputFolderPicker().choose();
    co_await std::move(choosing);
}

// Lets the event loop run until `done` holds.
QCoro::Task<void> waitUntil(std::function<bool()> done)
{
    while (!done())
        co_await tools::pause(10);
}

QCoro::Task<bool> shootLanguage(QString tag, QDir out)
{
    shell::LocaleController locale;
    locale.setLocale(QLocale(tag));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::refreshTextSizes();

    // Two real PDFs to export into a folder of our own: the first three outputs are made, the fourth waits
    // until the run is stopped; plenty of free space.
    QTemporaryDir work;
    const QStringList pdfs{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")};
    for (const QString& name : pdfs) {
        QFile file(work.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(test::pagedPdf(1));
    }
    WorkspaceServices services = tools::shotWorkspaceServices();
    const auto dialogs = std::static_pointer_cast<TextWorkspaceDialogs>(services.dialogs);
    dialogs->closeProgressWhenFinished = false;
    auto stamped = std::make_shared<int>(0);
    SharedPromise<void> stopped;
    services.stampOutput = [stamped, stopped](exporting::OutputStampJob job) -> QCoro::Task<QByteArray> {
        if (++*stamped > 3)
            co_await SharedPromise<void>(stopped);
        QCoro::Task<QByteArray> stamping = exporting::stampOutputWithEngine(std::move(job));
        co_return co_await std::move(stamping);
    };
    services.freeBytes = [](const QString&) -> QCoro::Task<std::optional<std::int64_t>> { co_return 120'000'000'000; };
    ShotFolderPanel folderPanel;
    services.channels = &folderPanel.channels;
    auto engine = std::make_shared<engine::PdfStampEngine>();
    services.stampEngine = [engine] { return *engine; };
    WorkspaceScreenState state({}, std::move(services));
    state.start();
    const SharedPromise<void> restored = state.workspaceRestore().ended();
    co_await SharedPromise<void>(restored);

    // The bar at the foot of a preview-panel-wide window, with room above it for the tooltip.
    QWidget window;
    auto* column = tools::showShotStage<QVBoxLayout>(window, QSize(760, 170));
    column->addStretch(1);
    auto* bar = new WorkspaceBottomBar(bottomBarInputs(state), &window);
    column->addWidget(bar);

    bool saved = true;
    const auto shoot = [&](const char* name) -> QCoro::Task<void> {
        Q_EMIT state.changed(allWorkspaceConcerns());
        co_await tools::pause(300);
        saved &= tools::grab(window, out.filePath(QStringLiteral("bottom-bar-%1-%2.png").arg(QLatin1String(name), tag)));
    };

    // The fresh workspace: no folder chosen yet and nothing to export.
    listWork(state, 0, 0);
    co_await shoot("no-folder");

    const auto showFolder = [&](const QString& folder) { return chooseFolder(state, folderPanel, folder); };
    listWork(state, 2, 3);
    QCoro::Task<void> choosing = showFolder(QStringLiteral("/home/user/내보낸 PDF"));
    co_await std::move(choosing);
    co_await shoot("idle");

    const ExportController& run = state.exportController();
    const auto exportWork = [&]() -> QCoro::Task<void> {
        listSources(state, {work.filePath(pdfs[0]), work.filePath(pdfs[1])});
        data::WatermarkSettings plain = state.document().recipe();
        plain.rasterizePages = false;
        state.applySettingsToScreen(plain);
        QCoro::Task<void> intoWork = showFolder(work.path());
        co_await std::move(intoWork);
        QCoro::Task<void> exporting = state.startExport();
        co_await std::move(exporting);
    };
    QCoro::Task<void> counting = exportWork();
    QCoro::Task<void> threeSaved = waitUntil([&] { return run.activity().savedCount == 3; });
    co_await std::move(threeSaved);
    QCoro::Task<void> backHome = showFolder(QStringLiteral("/home/user/내보낸 PDF"));
    co_await std::move(backHome);
    co_await shoot("exporting");
    dialogs->pressStop();
    stopped.resolve();
    QCoro::Task<void> runStopped = waitUntil([&] {
        return dialogs->lastProgressSnapshot && dialogs->lastProgressSnapshot->phase == exporting::ExportPhase::stopped;
    });
    co_await std::move(runStopped);
    dialogs->closeProgress();
    co_await std::move(counting);

    // Every source is too large to hold: a processing limit stops the run.
    engine->budget.maxPdfBytes = 64;
    QCoro::Task<void> limited = exportWork();
    QCoro::Task<void> limitShown = waitUntil([&] { return run.activity().limitStopped; });
    co_await std::move(limitShown);
    QCoro::Task<void> homeAgain = showFolder(QStringLiteral("/home/user/내보낸 PDF"));
    co_await std::move(homeAgain);
    listWork(state, 2, 3);
    co_await shoot("stopped");
    dialogs->closeProgress();
    co_await std::move(limited);
    engine->budget = engine::PdfStampEngine().budget;

    listWork(state, 2, 3);
    QCoro::Task<void> longFolder = showFolder(QStringLiteral("/home/user/문서/워터마크 결과물/2026년 상반기 계약서 배포본"));
    co_await std::move(longFolder);
    co_await shoot("long-folder");

    SharedPromise<void> panelShut;
    folderPanel.held = panelShut;
    QCoro::Task<void> picking = state.outputFolderPicker().choose();
    co_await shoot("picker-open");
    folderPanel.held.reset();
    panelShut.resolve();
    co_await std::move(picking);

    listWork(state, 21, 24);
    data::WatermarkSettings recipe = state.document().recipe();
    recipe.rasterizePages = false;
    state.applySettingsToScreen(recipe);
    listSources(state, sizedFiles(work.path(), 21, 2'400'000));
    while (state.exportController().isEstimatingStorage())
        co_await tools::pause(20);
    QCoro::Task<void> estimating = state.refreshStorageEstimate();
    co_await std::move(estimating);
    Q_EMIT state.changed(allWorkspaceConcerns());
    QToolTip::showText(window.mapToGlobal(QPoint(8, 8)), bar->exportButton()->toolTip(), bar->exportButton());
    co_await shoot("tooltip");
    QToolTip::hideText();

    state.dispose();
    co_return saved;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::shootInEachLanguage(argc, argv, "bottom_bar_screens", shootLanguage);
}
