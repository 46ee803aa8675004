// Screenshots of the bottom bar in its faces: idle with a folder, an export at 3 / 6, an export stopped by a
// limit, no folder and nothing to export, a long folder path, the folder panel opening, and the export
// button's tooltip, in one UI language. Run it through tools/bottom_bar_screens.sh (Xvfb);
// usage: bottom_bar_screens <output-folder> [ko|en]
#include "common/async.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/kit/app_theme.h"
#include "workspace/bottom_bar/bar_button.h"
#include "workspace/bottom_bar/workspace_bottom_bar.h"
#include "workspace/text_workspace_dialogs.h"
#include "workspace/workspace_screen_state.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdio>

using namespace dorvalink;
using namespace dorvalink::workspace;

namespace {

QString g_folder;
QString g_language;
int g_failures = 0;

void shoot(QWidget* window, const char* name)
{
    QTest::qWait(350);
    const QRect area = window->frameGeometry();
    const QPixmap shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = QDir(g_folder).filePath(QStringLiteral("bottom-bar-%1-%2.png").arg(QLatin1String(name), g_language));
    const bool saved = shot.save(path);
    std::fprintf(saved ? stdout : stderr, saved ? "saved %s\n" : "could not save %s\n", qPrintable(path));
    if (!saved)
        ++g_failures;
}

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

void tell(WorkspaceScreenState& state)
{
    Q_EMIT state.changed(allWorkspaceConcerns());
}

QCoro::Task<void> run(QWidget& window, QVBoxLayout& column)
{
    WorkspaceServices services;
    services.dialogs = std::make_shared<TextWorkspaceDialogs>();
    const auto store = std::make_shared<platform::InMemoryPreferencesStore>();
    services.openPreferences = [store] { return store; };
    WorkspaceScreenState state({}, std::move(services));
    state.start();
    const SharedPromise<void> restored = state.workspaceRestore;
    co_await SharedPromise<void>(restored);
    auto* bar = new WorkspaceBottomBar(state, &window);
    column.addWidget(bar);

    listWork(state, 2, 3);
    state.outputDirectory = QStringLiteral("/home/user/내보낸 PDF");
    tell(state);
    shoot(&window, "idle");

    state.isExporting = true;
    state.exportSavedCount = 3;
    tell(state);
    shoot(&window, "exporting");

    state.exportLimitStopped = true;
    tell(state);
    shoot(&window, "stopped");

    state.isExporting = false;
    state.exportLimitStopped = false;
    state.outputDirectory.reset();
    listWork(state, 0, 0);
    tell(state);
    shoot(&window, "no-folder");

    listWork(state, 2, 3);
    state.outputDirectory = QStringLiteral("/home/user/문서/워터마크 결과물/2026년 상반기 계약서 배포본");
    tell(state);
    shoot(&window, "long-folder");

    state.isFolderPickerOpen = true;
    tell(state);
    shoot(&window, "picker-open");
    state.isFolderPickerOpen = false;

    listWork(state, 21, 24);
    state.rasterizePages = false;
    state.sourceBytesEstimate = 2'400'000;
    state.freeBytesEstimate = 120'000'000'000;
    tell(state);
    BarButton* exportButton = bar->exportButton();
    QToolTip::showText(window.mapToGlobal(QPoint(8, 8)), exportButton->toolTip(),
                       exportButton);
    shoot(&window, "tooltip");
    QToolTip::hideText();

    delete bar;
    state.dispose();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bottom_bar_screens <output-folder> [ko|en]\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    g_language = argc >= 3 && QByteArray(argv[2]) == "en" ? QStringLiteral("en") : QStringLiteral("ko");
    QDir().mkpath(g_folder);
    shell::LocaleController locale;
    locale.setLocale(QLocale(g_language == u"en" ? QLocale::English : QLocale::Korean));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::installAppTheme(&locale);

    // The bar at the foot of a preview-panel-wide window, with room above it for the tooltip.
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    window.resize(760, 170);
    window.move(0, 0);
    window.show();
    window.activateWindow();

    auto shots = run(window, *column);
    (void)QTest::qWaitFor([&] { return shots.isReady(); }, 60'000);
    return g_failures == 0 && shots.isReady() ? 0 : 1;
}
