// Screenshots of the bottom bar in its faces: idle with a folder, an export at 3 / 6, an export stopped by a
// limit, no folder and nothing to export, a long folder path, the folder panel opening, and the export
// button's tooltip, in the five UI languages. Run it through tools/bottom_bar_screens.sh (Xvfb);
// usage: bottom_bar_screens <output-folder>
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/text_size.h"
#include "workspace/bottom_bar/bar_button.h"
#include "workspace/bottom_bar/workspace_bottom_bar.h"
#include "workspace/workspace_screen_state.h"
#include "../screen_shots.h"
#include "../shot_workspace.h"

#include <QToolTip>
#include <QVBoxLayout>

using namespace dorvalink;
using namespace dorvalink::workspace;

namespace {

// `pdfs` listed sources and `texts` task texts.
void listWork(WorkspaceScreenState& state, int pdfs, int texts)
{
    state.sourcePdfPaths.clear();
    for (int i = 0; i < pdfs; ++i)
        state.sourcePdfPaths.append(QStringLiteral("/home/user/pdfs/%1.pdf").arg(i));
    QList<data::WatermarkContact> contacts;
    QStringList ids;
    for (int i = 0; i < texts; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        const QString text = QStringLiteral("문구 %1").arg(i);
        contacts.append({id, text, text, text, QString(), true, true});
        ids.append(id);
    }
    state.library = data::ContactLibrary(contacts, {});
    state.taskContactIds = ids;
}

QCoro::Task<bool> shootLanguage(QString tag, QDir out)
{
    shell::LocaleController locale;
    locale.setLocale(QLocale(tag));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::refreshTextSizes();

    WorkspaceServices services = tools::shotWorkspaceServices();
    WorkspaceScreenState state({}, std::move(services));
    state.start();
    const SharedPromise<void> restored = state.workspaceRestore;
    co_await SharedPromise<void>(restored);

    // The bar at the foot of a preview-panel-wide window, with room above it for the tooltip.
    QWidget window;
    auto* column = tools::showShotStage<QVBoxLayout>(window, QSize(760, 170));
    column->addStretch(1);
    auto* bar = new WorkspaceBottomBar(state, &window);
    column->addWidget(bar);

    bool saved = true;
    const auto shoot = [&](const char* name) -> QCoro::Task<void> {
        Q_EMIT state.changed(allWorkspaceConcerns());
        co_await tools::pause(300);
        saved &= tools::grab(window, out.filePath(QStringLiteral("bottom-bar-%1-%2.png").arg(QLatin1String(name), tag)));
    };

    listWork(state, 2, 3);
    state.outputDirectory = QStringLiteral("/home/user/내보낸 PDF");
    co_await shoot("idle");

    state.isExporting = true;
    state.exportSavedCount = 3;
    co_await shoot("exporting");

    state.exportLimitStopped = true;
    co_await shoot("stopped");

    state.isExporting = false;
    state.exportLimitStopped = false;
    state.outputDirectory.reset();
    listWork(state, 0, 0);
    co_await shoot("no-folder");

    listWork(state, 2, 3);
    state.outputDirectory = QStringLiteral("/home/user/문서/워터마크 결과물/2026년 상반기 계약서 배포본");
    co_await shoot("long-folder");

    state.isFolderPickerOpen = true;
    co_await shoot("picker-open");
    state.isFolderPickerOpen = false;

    listWork(state, 21, 24);
    data::WatermarkSettings recipe = state.document().recipe();
    recipe.rasterizePages = false;
    state.applySettingsToScreen(recipe);
    state.sourceBytesEstimate = 2'400'000;
    state.freeBytesEstimate = 120'000'000'000;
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
