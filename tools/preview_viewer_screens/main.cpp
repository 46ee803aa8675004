// Screenshots of the page viewer in the preview panel: a page with its footer and the next-PDF button, the
// previous-PDF button, the old picture while a workspace change is made again, opening, a file that cannot
// be opened and a narrow panel. Real PDFs are made in a temporary folder and stamped by the engine; every
// scene is taken in the five UI languages. Run it through tools/preview_viewer_screens.sh (Xvfb); usage:
// preview_viewer_screens <output-folder>
#include "../screen_shots.h"
#include "../shot_workspace.h"
#include "common/async.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/text_size.h"
#include "support/paged_pdf.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/panel_slots.h"
#include "workspace/preview/expanded_page_viewer.h"
#include "workspace/preview/expanded_preview_view.h"
#include "workspace/preview/forwarding_preview_service.h"
#include "workspace/preview/zoomable_page_area.h"
#include "workspace/workspace_screen_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace dorvalink;
using namespace dorvalink::workspace;

namespace {

// The path comes back even when the file could not be opened. The file is closed on return, so its
// bytes are written out before anyone reads the path.
QString writePdf(const QTemporaryDir& dir, const QString& name, int pages)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(test::pagedPdf(pages));
    return path;
}

// The engine's previews, with page renders that wait from hold() until release(), so a picture of the
// waiting viewer can be taken.
class HeldPagesPreviewService : public ForwardingPreviewService {
public:
    using ForwardingPreviewService::ForwardingPreviewService;

    // Each render waits on its own copy of the gate, taken when it starts. A later hold() replaces
    // the member but not the gate this render waits on. The arguments are moved on only after the
    // wait.
    QCoro::Task<engine::PreviewResult> renderViewerPage(engine::PreviewStampRequest request, QString path,
                                                        int pageIndex, engine::CancellationCheck isCancelled,
                                                        engine::EngineCancelGroupPtr engineCancel,
                                                        engine::ViewerSourceKeeperPtr viewerSource) override
    {
        const SharedPromise<void> opened = m_gate;
        co_await opened;
        QCoro::Task<engine::PreviewResult> rendering = ForwardingPreviewService::renderViewerPage(
            std::move(request), path, pageIndex, std::move(isCancelled), std::move(engineCancel), std::move(viewerSource));
        co_return co_await std::move(rendering);
    }
    // Only renders started from here on wait. Call release() before the next hold(), because
    // release() resolves just the current gate and renders waiting on an earlier one would stay
    // stuck.
    void hold() { m_gate = SharedPromise<void>(); }
    void release() { m_gate.resolve(); }

private:
    // The gate starts resolved, so renders pass straight through until the first hold().
    SharedPromise<void> m_gate = [] {
        SharedPromise<void> open;
        open.resolve();
        return open;
    }();
};

// A negative side means 20 pixels from the left edge, a positive one 20 from the right, zero the
// middle: in an area 500 wide, x is 20, 480 or 250. The point is computed in the viewer area and
// mapped to the page widget, which receives the move.
void hover(ExpandedPreviewView& view, int side)
{
    QWidget* area = view.viewerArea();
    const int x = side < 0 ? 20 : side > 0 ? area->width() - 20 : area->width() / 2;
    QWidget* page = view.viewer()->pageArea();
    QTest::mouseMove(page, page->mapFrom(area, QPoint(x, area->height() / 2)));
}

// Both conditions are needed, since the old picture can have the right index while its replacement
// is still loading. The wait keeps processing events, so renders go on meanwhile; after 30 seconds
// it returns false instead of stopping the run.
bool waitShown(ExpandedPreviewView& view, int page)
{
    return QTest::qWaitFor(
        [&] {
            const PageViewerController& viewer = view.viewer()->controller();
            return !viewer.isLoading() && viewer.shownPageIndex() == page;
        },
        30'000);
}

// For a view that already exists: the new path is set first, then the change is announced.
void expand(WorkspaceScreenState& state, const QString& path)
{
    state.previewView().setExpandedPath(path);
    state.onWorkspaceChanged();
}

QCoro::Task<bool> shootLanguage(QString tag, QDir out)
{
    shell::LocaleController locale;
    locale.setLocale(QLocale(tag));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    shell::refreshTextSizes();

    QWidget window;
    auto* column = tools::showShotStage<QVBoxLayout>(window, QSize(560, 760));
    bool saved = true;
    // This lambda is a coroutine that reaches its captures through the closure, so the closure
    // must outlive every call; it does, as each call is awaited right here. The pause lets the
    // scene settle before the grab.
    const auto shot = [&](const char* name) -> QCoro::Task<void> {
        co_await tools::pause(350);
        saved &= tools::grab(window, out.filePath(QStringLiteral("viewer-%1-%2.png").arg(QLatin1String(name), tag)));
    };

    // Declared before the state, so the folder and its PDFs are removed only after the state is
    // gone.
    QTemporaryDir dir;
    WorkspaceServices services = tools::shotWorkspaceServices();
    // The typed pointer is kept beside the one given to the services, so hold() and release() act
    // on the very service the viewer uses.
    const auto previews = std::make_shared<HeldPagesPreviewService>(makeEnginePreviewService(engine::PdfStampEngine()));
    services.previewService = previews;
    WorkspaceScreenState state({}, std::move(services));
    state.start();
    const SharedPromise<void> restored = state.workspaceRestore().ended();
    co_await restored;

    const QString first = writePdf(dir, QStringLiteral("회의록.pdf"), 1);
    // This PDF is listed between the two others, so it has a neighbour on each side and both
    // buttons can appear. Its long name also tests the footer.
    const QString second = writePdf(dir, QStringLiteral("2026 분기 실적 보고서 — 대외비 최종본 (검토 완료, 배포 금지).pdf"), 12);
    const QString third = writePdf(dir, QStringLiteral("Quarterly report.pdf"), 3);
    QCoro::Task<void> adding = state.sourcePdfs().add({first, second, third});
    co_await std::move(adding);
    // Pages count from 0, so this is the second of twelve. Page and path are set before the view
    // is built, which therefore needs no announcement.
    state.previewView().setViewerPage(second, 1);
    state.previewView().setExpandedPath(second);

    auto* view = new ExpandedPreviewView(previewPanelInputs(state), &window);
    column->addWidget(view);
    saved &= waitShown(*view, 1);
    hover(*view, 1);
    co_await shot("page-hover-next");
    hover(*view, -1);
    co_await shot("hover-previous");
    // Back to the middle, so neither side button is hovered in the next scenes.
    hover(*view, 0);

    // The gate closes before the settings change, so the new render waits and the viewer still
    // shows the picture of the old recipe.
    previews->hold();
    data::WatermarkSettings recipe = state.document().recipe();
    recipe.rasterizePages = false;
    state.applySettingsToScreen(recipe);
    state.onWorkspaceChanged();
    co_await shot("old-revision");
    previews->release();
    saved &= waitShown(*view, 1);

    // No page of the third PDF has been rendered yet, so with the gate closed there is no old
    // picture to show, only the opening state.
    previews->hold();
    expand(state, third);
    co_await shot("opening");
    previews->release();
    saved &= waitShown(*view, 0);

    const QString damaged = dir.filePath(QStringLiteral("damaged.pdf"));
    QFile bad(damaged);
    if (bad.open(QIODevice::WriteOnly))
        bad.write("%PDF-1.7\nnot a document\n%%EOF\n");
    // Closed explicitly because the object lives until the coroutine ends; the viewer must find
    // the bytes on disk when it opens the path.
    bad.close();
    expand(state, damaged);
    // No page will ever be shown for this file, so the wait is for the error text instead of
    // waitShown().
    saved &= QTest::qWaitFor([&] { return view->viewer()->controller().errorText().has_value(); }, 30'000);
    co_await shot("error");

    expand(state, second);
    window.resize(340, 620);
    // The second PDF comes back at page index 1, the page set for it at the start.
    saved &= waitShown(*view, 1);
    co_await shot("narrow");

    // The window outlives the state, so as its child the view would too. It is deleted first
    // because its inputs come from the state.
    delete view;
    state.dispose();
    co_return saved;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::shootInEachLanguage(argc, argv, "preview_viewer_screens", shootLanguage);
}
