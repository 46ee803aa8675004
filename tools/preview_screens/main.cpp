// Screenshots of the preview panel: empty, a grid of real first pages with a selection, a failure and a
// spinner, and the same grid gone stale (last pictures, "updating" caption) after a settings change, in
// one UI language. The pictures come from the real engine on PDFs of the shared corpus; one file's
// preview is held open so its spinner shows. Run it through tools/preview_screens.sh (Xvfb); usage:
// preview_screens <output-folder> <corpus-folder> [ko|en]
#include "common/async.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/kit/app_theme.h"
#include "workspace/preview/preview_panel.h"
#include "workspace/preview/preview_service.h"
#include "workspace/text_workspace_dialogs.h"
#include "workspace/workspace_screen_state.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QScreen>
#include <QTest>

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
    const QString path = QDir(g_folder).filePath(QStringLiteral("preview-%1-%2.png").arg(QLatin1String(name), g_language));
    const bool saved = shot.save(path);
    std::fprintf(saved ? stdout : stderr, saved ? "saved %s\n" : "could not save %s\n", qPrintable(path));
    if (!saved)
        ++g_failures;
}

// The engine's previews, except that the runs of `held` paths (or of every path once `holdAll` is set)
// wait until the program ends.
class HoldingPreviewService : public PreviewService {
public:
    explicit HoldingPreviewService(std::shared_ptr<PreviewService> engine) : m_engine(std::move(engine)) {}

    QCoro::Task<engine::PreviewResult> stampFirstPage(engine::PreviewStampRequest request, QString path,
                                                      engine::CancellationCheck isCancelled,
                                                      engine::EngineCancelGroupPtr engineCancel) override
    {
        if (holdAll || held.contains(path)) {
            const SharedPromise<engine::PreviewResult> release = m_release;
            const engine::PreviewResult released = co_await release;
            co_return released;
        }
        QCoro::Task<engine::PreviewResult> stamping =
            m_engine->stampFirstPage(std::move(request), path, std::move(isCancelled), std::move(engineCancel));
        co_return co_await std::move(stamping);
    }
    QCoro::Task<engine::PreviewResult> renderViewerPage(engine::PreviewStampRequest request, QString path, int page,
                                                        engine::CancellationCheck isCancelled,
                                                        engine::EngineCancelGroupPtr engineCancel) override
    {
        return m_engine->renderViewerPage(std::move(request), std::move(path), page, std::move(isCancelled),
                                          std::move(engineCancel));
    }
    QCoro::Task<int> countPdfPages(QString path, std::optional<QString> password) override
    {
        return m_engine->countPdfPages(std::move(path), std::move(password));
    }

    void releaseAll() { m_release.resolve(engine::PreviewResult{std::nullopt, 0, QStringLiteral("released"), {}, {}}); }

    QStringList held;
    bool holdAll = false;

private:
    std::shared_ptr<PreviewService> m_engine;
    SharedPromise<engine::PreviewResult> m_release;
};

QCoro::Task<void> run(QWidget& window, QHBoxLayout& row, QDir corpus)
{
    const auto service = std::make_shared<HoldingPreviewService>(makeEnginePreviewService({}));
    WorkspaceServices services;
    services.dialogs = std::make_shared<TextWorkspaceDialogs>();
    const auto store = std::make_shared<platform::InMemoryPreferencesStore>();
    services.openPreferences = [store] { return store; };
    services.previewService = service;
    WorkspaceScreenState state({}, std::move(services));
    state.start();
    const SharedPromise<void> restored = state.workspaceRestore;
    co_await SharedPromise<void>(restored);
    data::WatermarkContact contact{QStringLiteral("shown"), QStringLiteral("대외비"), QStringLiteral("대외비 · 홍길동"),
                                   QStringLiteral("대외비"), QString(), false, false};
    state.library = data::ContactLibrary({contact}, {});
    state.taskContactIds = {contact.id};
    state.shownContactId = contact.id;
    state.editorTextController.setText(contact.watermarkText);

    auto* topBar = new QWidget;
    topBar->setFixedWidth(132);
    auto* panel = new PreviewPanel(state, topBar, &window);
    panel->setFixedWidth(620);
    row.addWidget(panel);
    row.addStretch(1);
    shoot(&window, "empty");

    const QString wrongPassword = corpus.filePath(QStringLiteral("enc-rc4-128-user-libreoffice.pdf"));
    const QString spinning = corpus.filePath(QStringLiteral("text-14p-tracemonkey.pdf"));
    service->held = {spinning};
    state.sourcePdfPasswords.insert(wrongPassword, QStringLiteral("guess"));
    state.sourcePdfPaths = {corpus.filePath(QStringLiteral("text-1p-libreoffice-writer.pdf")),
                            corpus.filePath(QStringLiteral("scan-1p-gutenberg-jpeg.pdf")), wrongPassword, spinning,
                            corpus.filePath(QStringLiteral("pdf20-offset-start.pdf"))};
    state.selectSourcePdf(state.sourcePdfPaths.at(1));
    state.refreshPreviewIfIdle();
    // Three cells are made; the loop then waits on the held one.
    (void)QTest::qWaitFor([&] { return state.previewGeneration >= 3; }, 60'000);
    shoot(&window, "grid");

    // A settings change whose new pictures are still being made: the cells keep their last pictures.
    service->holdAll = true;
    state.updateRecipeSetting([&] { state.fontSize = 64; });
    QTest::qWait(250);
    shoot(&window, "stale");

    state.updateRecipeSetting([&] { state.rasterizePages = false; });
    state.sourcePdfPaths.clear();
    state.onWorkspaceChanged();
    service->releaseAll();
    delete panel;
    state.dispose();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: preview_screens <output-folder> <corpus-folder> [ko|en]\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    const QDir corpus(QString::fromLocal8Bit(argv[2]));
    g_language = argc >= 4 && QByteArray(argv[3]) == "en" ? QStringLiteral("en") : QStringLiteral("ko");
    QDir().mkpath(g_folder);
    shell::LocaleController locale;
    locale.setLocale(QLocale(g_language == u"en" ? QLocale::English : QLocale::Korean));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::installAppTheme(&locale);

    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    window.resize(640, 900);
    window.move(0, 0);
    window.show();
    window.activateWindow();

    auto shots = run(window, *row, corpus);
    (void)QTest::qWaitFor([&] { return shots.isReady(); }, 180'000);
    return g_failures == 0 && shots.isReady() ? 0 : 1;
}
