/*
 * Keeps the view of one opened PDF in step with the workspace state. A change signal or a language
 * change ends in resync(), which compares the expanded path with the path of the viewer at hand
 * and drops, replaces or rechecks that viewer, then refreshes the header and the two step buttons.
 * Pointer events go the other way: the event filter turns them into a hover side kept in the
 * state, and resync() reads that side back to decide which button shows. Clicks and the viewer's
 * close request reach the state only in a later pass of the event loop.
 */
#include "workspace/preview/expanded_preview_view.h"

#include "localization/korean_translation.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/dialog_layout.h"
#include "shell/kit/text_size.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/preview/chevron_icons.h"
#include "workspace/preview/expanded_page_viewer.h"
#include "workspace/preview/output_mode_text.h"
#include "workspace/preview/zoomable_page_area.h"
#include "workspace/workspace_screen_state.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {
namespace {

constexpr int kHeaderHeight = 34;
constexpr int kHoverButtonSide = 40;
constexpr int kHoverButtonInset = 8;
constexpr int kOutputModeMaxWidth = 155;

QToolButton* makeHoverButton(bool pointsLeft, const QString& key, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setIcon(chevronIcon(pointsLeft, Qt::white));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(kHoverButtonSide, kHoverButtonSide);
    button->setCursor(Qt::PointingHandCursor);
    // A radius of half the side, 20 of 40 pixels, rounds the square button into a full circle.
    button->setStyleSheet(QStringLiteral("QToolButton{background:rgba(0,0,0,204);border:none;border-radius:%1px}"
                                         "QToolButton:hover{background:rgba(0,0,0,230)}")
                              .arg(kHoverButtonSide / 2));
    // Without this the button would appear together with its parent; resync() alone decides when
    // it shows.
    button->hide();
    return button;
}

// Runs after the current event: a button's action may close the view the button lives in.
void afterThisEvent(QObject* context, std::function<void()> action)
{
    // Qt drops the call if the context object is destroyed before the timer fires, so callers pass
    // the object the action works on.
    QTimer::singleShot(0, context, std::move(action));
}

} // namespace

// With an edge of 54 and a width of 400, x from 0 to 53 gives -1, 54 to 346 gives 0 and 347 to 399
// gives 1. The left test comes first and wins where the bands overlap in a narrow area: at width
// 80, x = 40 lies in both and gives -1.
int viewerHoverSideAt(int x, int width)
{
    if (x < 0 || x >= width)
        return 0;
    if (x < kViewerHoverEdge)
        return -1;
    if (x > width - kViewerHoverEdge)
        return 1;
    return 0;
}

ExpandedPreviewView::ExpandedPreviewView(WorkspaceScreenState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("expanded-preview-header"));
    header->setFixedHeight(kHeaderHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(8);
    m_fileName = new shell::PlainTextLine({}, header);
    m_fileName->setObjectName(QStringLiteral("expanded-file-name"));
    shell::setTextSize(m_fileName, 13, QFont::Bold);
    m_outputMode = new QLabel(header);
    m_outputMode->setObjectName(QStringLiteral("pdf-output-mode"));
    m_outputMode->setMaximumWidth(kOutputModeMaxWidth);
    shell::setTextSize(m_outputMode, 12);
    headerRow->addWidget(m_fileName, 1);
    headerRow->addWidget(m_outputMode);

    m_viewerArea = new QWidget(this);
    m_viewerArea->setObjectName(QStringLiteral("expanded-viewer-area"));
    auto* areaColumn = new QVBoxLayout(m_viewerArea);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    // The filter sees the area's Resize, which moves the buttons, as well as its pointer events.
    m_viewerArea->installEventFilter(this);
    // The buttons are children of the area but not in its layout, so they float over the viewer
    // and need placeHoverButtons() for their position.
    m_previousPdf = makeHoverButton(true, QStringLiteral("preview-previous"), m_viewerArea);
    m_nextPdf = makeHoverButton(false, QStringLiteral("preview-next"), m_viewerArea);
    // The pointer over a button is no longer over the page, so the buttons have to report it too
    // or the hover side would go stale.
    for (QToolButton* button : {m_previousPdf, m_nextPdf})
        button->installEventFilter(this);
    // The state may be gone by the time the delayed action runs; the guard turns null then and the
    // action does nothing.
    const QPointer<WorkspaceScreenState> guard(&m_state);
    connect(m_previousPdf, &QToolButton::clicked, this, [this, guard] {
        afterThisEvent(guard, [guard] { if (guard) guard->showNeighbourInPageViewer(-1); });
    });
    connect(m_nextPdf, &QToolButton::clicked, this, [this, guard] {
        afterThisEvent(guard, [guard] { if (guard) guard->showNeighbourInPageViewer(1); });
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(m_viewerArea, 1);

    connect(&m_state, &WorkspaceScreenState::changed, this, &ExpandedPreviewView::resync);
    shell::followUiLanguage(this, [this] { retranslate(); });
    // Has to come last: it runs resync(), which uses the labels, the buttons and the viewer area
    // made above.
    retranslate();
}

// A widget not shown yet counts as hidden in Qt as well. The flag lets resync() tell a new view,
// which must be filled before it appears, from one that was shown and then put aside.
void ExpandedPreviewView::showEvent(QShowEvent* event)
{
    m_wasShown = true;
    QWidget::showEvent(event);
}

ExpandedPageViewer* ExpandedPreviewView::viewer() const
{
    return m_viewer.data();
}

void ExpandedPreviewView::retranslate()
{
    m_previousPdf->setToolTip(shell::translateForContext(QStringLiteral("이전 PDF")));
    m_nextPdf->setToolTip(shell::translateForContext(QStringLiteral("다음 PDF")));
    // The output mode text is translated as well, and resync() is where it is set.
    resync();
}

void ExpandedPreviewView::resync()
{
    // Put aside by the panel (it shows the grid or a new view now, and deletes this one later): nothing to
    // render for.
    if (m_wasShown && isHidden())
        return;
    // Three cases: no expanded PDF ends the viewer, another path replaces it, and the same path
    // keeps it with its page and cache and only asks it to compare revisions.
    if (!m_state.previewView().expandedPath())
        dropViewer();
    else if (*m_state.previewView().expandedPath() != m_viewerPath)
        showViewerFor(*m_state.previewView().expandedPath());
    else if (m_viewer)
        m_viewer->controller().checkRevision();

    const QString name = m_state.expandedPdfFileName();
    m_fileName->setText(name);
    m_fileName->setToolTip(name);
    m_outputMode->setText(outputModeText(m_state.document().recipe().rasterizePages, m_state.document().recipe().rasterDpi));
    // A button needs both the pointer on its side and a PDF to step to, so at the first listed PDF
    // the left edge brings up nothing.
    m_previousPdf->setVisible(m_state.previewView().hoverSide() == -1 && m_state.neighbourOfExpandedPdf(-1).has_value());
    m_nextPdf->setVisible(m_state.previewView().hoverSide() == 1 && m_state.neighbourOfExpandedPdf(1).has_value());
    // A viewer made after the buttons is stacked above them as the newer sibling; raising puts
    // them back on top.
    m_previousPdf->raise();
    m_nextPdf->raise();
}

void ExpandedPreviewView::dropViewer()
{
    // The viewer's pictures go with it at once; a closed viewer opens afresh on its remembered page. Its
    // widgets stop reporting the pointer first: a widget that goes sends a last Leave.
    ExpandedPageViewer* leaving = m_viewer.data();
    // The members are cleared before the deletion, so code that runs while the widget goes finds
    // no viewer through viewer() or resync().
    m_viewer = nullptr;
    m_viewerPath.clear();
    if (!leaving)
        return;
    leaving->pageArea()->removeEventFilter(this);
    leaving->footer()->removeEventFilter(this);
    delete leaving;
}

// Replaces the viewer with one for `path`, opened on the page the state remembers for it. The old
// viewer is gone before the new one is built, so two never exist side by side here.
void ExpandedPreviewView::showViewerFor(const QString& path)
{
    dropViewer();
    // Set before the viewer is built: a resync() arriving meanwhile finds the path matching and
    // m_viewer still null, and does not start a second viewer.
    m_viewerPath = path;
    const QPointer<WorkspaceScreenState> guard(&m_state);
    auto onClose = [this, guard] { afterThisEvent(guard, [guard] { if (guard) guard->closePageViewer(); }); };
    m_viewer = new ExpandedPageViewer(path, m_state.previewView().viewerPageOf(path), m_state.pageViewerCallbacks(path),
                                      std::move(onClose), m_viewerArea);
    m_viewerArea->layout()->addWidget(m_viewer);
    for (QWidget* tracked : {static_cast<QWidget*>(m_viewer->pageArea()), m_viewer->footer()}) {
        // Without mouse tracking Qt sends move events only while a mouse button is held down.
        tracked->setMouseTracking(true);
        tracked->installEventFilter(this);
    }
    placeHoverButtons();
}

// Centres both buttons vertically, each 8 pixels in from its edge. In an area of 600 by 400 the
// top is (400 - 40) / 2 = 180, the left button sits at x = 8 and the right one at 600 - 8 - 40 =
// 552.
void ExpandedPreviewView::placeHoverButtons()
{
    const int top = (m_viewerArea->height() - kHoverButtonSide) / 2;
    m_previousPdf->move(kHoverButtonInset, top);
    m_nextPdf->move(m_viewerArea->width() - kHoverButtonInset - kHoverButtonSide, top);
}

// Takes global coordinates because the events come from several widgets, each with its own origin;
// mapping to the viewer area gives them one common x. A point above or below the area counts as
// side 0 even if its x is near an edge.
void ExpandedPreviewView::followPointer(const QPoint& globalPosition)
{
    const QPoint local = m_viewerArea->mapFromGlobal(globalPosition);
    const int side = m_viewerArea->rect().contains(local) ? viewerHoverSideAt(local.x(), m_viewerArea->width()) : 0;
    m_state.setViewerHoverSide(side);
}

bool ExpandedPreviewView::eventFilter(QObject* watched, QEvent* event)
{
    // A view being hidden (the panel switching back to the grid or to another PDF's view) still hears a last
    // Leave: it must not change the state while the panel rearranges itself.
    const bool tracking = m_viewerArea->isVisible() && m_state.previewView().isViewerOpen();
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_viewerArea)
            placeHoverButtons();
        break;
    case QEvent::MouseMove:
        if (tracking)
            followPointer(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::HoverMove:
        // Hover positions are relative to the widget that got the event, so they are mapped to
        // global before use.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && tracking)
            followPointer(widget->mapToGlobal(static_cast<QHoverEvent*>(event)->position().toPoint()));
        break;
    case QEvent::Leave:
        // Leaving one part of the viewer for another (a button over the page) keeps the side.
        if (tracking)
            followPointer(QCursor::pos());
        break;
    default:
        break;
    }
    // The base filter lets the event through: this view only observes, and the page area, footer
    // and buttons still handle their own input.
    return QWidget::eventFilter(watched, event);
}

} // namespace dorvalink::workspace
