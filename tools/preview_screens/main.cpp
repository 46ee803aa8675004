// Screenshots of the preview panel: empty, a grid of real first pages with a selection, a failure and a
// spinner, and the same grid gone stale (last pictures, "updating" caption) after a settings change, in
// the five UI languages. The pictures come from the real engine on PDFs of the shared corpus; one file's
// preview is held open so its spinner shows. Run it through tools/preview_screens.sh (Xvfb); usage:
// preview_screens <output-folder> <corpus-folder>
#include "common/async.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/app_theme.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/panel_slots.h"
#include "workspace/preview/forwarding_preview_service.h"
#include "workspace/preview/preview_panel.h"
#include "workspace/preview/preview_service.h"
#include "workspace/workspace_screen_state.h"

#include "../screen_shots.h"
#include "../shot_workspace.h"
#include "shell/kit/text_size.h"

#include <QDir>
#include <QHBoxLayout>

#include <cstdio>

using namespace dorvalink;
using namespace dorvalink::workspace;

namespace {

// The corpus folder of the command line.
QDir g_corpus;

// The engine's previews, except that the runs of `held` paths (or of every path once `holdAll` is set)
// wait until the program ends.
class HoldingPreviewService : public ForwardingPreviewService {
public:
    using ForwardingPreviewService::ForwardingPreviewService;

    QCoro::Task<engine::PreviewResult> stampFirstPage(engine::PreviewStampRequest request, QString path,
                                                      engine::CancellationCheck isCancelled,
                                                      engine::EngineCancelGroupPtr engineCancel) override
    {
        if (holdAll || held.contains(path)) {
            const SharedPromise<engine::PreviewResult> release = m_release;
            const engine::PreviewResult released = co_await release;
            co_return released;
        }
        QCoro::Task<engine::PreviewResult> stamping = ForwardingPreviewService::stampFirstPage(
            std::move(request), path, std::move(isCancelled), std::move(engineCancel));
        co_return co_await std::move(stamping);
    }

    void releaseAll() { m_release.resolve(engine::PreviewResult{std::nullopt, 0, QStringLiteral("released"), {}, {}}); }

    QStringList held;
    bool holdAll = false;

private:
    SharedPromise<engine::PreviewResult> m_release;
};

QCoro::Task<bool> shootLanguage(QString tag, QDir out)
{
    shell::LocaleController locale;
    locale.setLocale(QLocale(tag));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::refreshTextSizes();
    const auto shot = [&](QWidget& window, const char* name) {
        return tools::grab(window, out.filePath(QStringLiteral("preview-%1-%2.png").arg(QLatin1String(name), tag)));
    };
    const QDir corpus = g_corpus;

    QWidget window;
    auto* row = tools::showShotStage<QHBoxLayout>(window, QSize(640, 900));

    const auto service = std::make_shared<HoldingPreviewService>(makeEnginePreviewService({}));
    WorkspaceServices services = tools::shotWorkspaceServices();
    services.previewService = service;
    WorkspaceScreenState state({}, std::move(services));
    state.start();
    const SharedPromise<void> restored = state.workspaceRestore().ended();
    co_await SharedPromise<void>(restored);
    data::WatermarkContact contact{QStringLiteral("shown"), QStringLiteral("대외비"), QStringLiteral("대외비 · 홍길동"),
                                   QStringLiteral("대외비"), QString(), false, false};
    state.task().replaceLibraryAndTask(data::ContactLibrary({contact}, {}), {contact.id});
    state.task().showContactInEditor(contact);

    auto* topBar = new QWidget;
    topBar->setFixedWidth(132);
    auto* panel = new PreviewPanel(previewPanelInputs(state), topBar, &window);
    panel->setFixedWidth(620);
    row->addWidget(panel);
    row->addStretch(1);
    co_await tools::pause(350);
    bool saved = shot(window, "empty");

    const QString wrongPassword = corpus.filePath(QStringLiteral("enc-rc4-128-user-libreoffice.pdf"));
    const QString spinning = corpus.filePath(QStringLiteral("text-14p-tracemonkey.pdf"));
    service->held = {spinning};
    const QStringList listed = {corpus.filePath(QStringLiteral("text-1p-libreoffice-writer.pdf")),
                                corpus.filePath(QStringLiteral("scan-1p-gutenberg-jpeg.pdf")), wrongPassword, spinning,
                                corpus.filePath(QStringLiteral("pdf20-offset-start.pdf"))};
    state.sourcePdfs().listChecked(listed, {{wrongPassword, QStringLiteral("guess")}});
    state.sourcePdfs().select(listed.at(1));
    state.previewScheduler().refresh();
    // Three cells are made; the loop then waits on the held one.
    for (int waited = 0; state.previewScheduler().keptCount() < 3 && waited < 600; ++waited)
        co_await tools::pause(100);
    co_await tools::pause(350);
    saved &= shot(window, "grid");

    // A settings change whose new pictures are still being made: the cells keep their last pictures.
    service->holdAll = true;
    state.recipeController().updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.fontSize = 64; });
    co_await tools::pause(600);
    saved &= shot(window, "stale");

    state.recipeController().updateRecipeSetting([](data::WatermarkSettings& recipe) { recipe.rasterizePages = false; });
    state.sourcePdfs().clear();
    service->releaseAll();
    delete panel;
    state.dispose();
    co_return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: preview_screens <output-folder> <corpus-folder>\n");
        return 2;
    }
    g_corpus = QDir(QString::fromLocal8Bit(argv[2]));
    return tools::shootInEachLanguage(argc, argv, "preview_screens", shootLanguage);
}
