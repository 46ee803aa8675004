/*
 * Builds the window's four panels, the overlay and the top bar over one WorkspaceScreenState and
 * keeps them in step with it. The state's changed signal leads to onStateChanged, which shows or
 * hides the notice and the overlay, moves the single top bar between its two slots and blocks
 * input during an undo or redo. Geometry comes from applyLayout, run when the panel area is
 * resized. Keys go through onKey to the state's handleScreenKey. The state is started on the first
 * show and disposed in the destructor, before the panels are deleted.
 */
#include "workspace/workspace_screen.h"

#include "shell/kit/app_palette.h"
#include "shell/kit/focused_text_field.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/route_stack.h"
#include "shell/kit/text_size.h"
#include "shell/kit/translated_texts.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/panel_slots.h"
#include "workspace/screen/workspace_layout.h"
#include "workspace/services/workspace_texts.h"
#include "workspace/task/task_watermark_panel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

// The events withheld while an undo or redo step runs; painting, resizing and timers are not
// listed and go on. ShortcutOverride counts because Qt sends it ahead of the key press.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

QWidget* slotWidget(QWidget* parent)
{
    auto* slot = new QWidget(parent);
    auto* layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    return slot;
}

} // namespace

WorkspaceScreen::WorkspaceScreen(std::unique_ptr<WorkspaceScreenState> state, QWidget* parent)
    : QWidget(parent), m_state(std::move(state))
{
    setObjectName(QStringLiteral("workspace-screen"));
    setFocusPolicy(Qt::StrongFocus);
    // The state may ask after the screen has gone; the QPointer is then null and the answer is
    // false.
    m_state->setRouteCurrentCheck([self = QPointer<WorkspaceScreen>(this)] {
        return self && shell::RouteStack::instance().isInCurrentRoute(self);
    });
    connect(m_state.get(), &WorkspaceScreenState::changed, this,
            [this](WorkspaceConcerns concerns) { onStateChanged(concerns); });
    buildScreen();
}

WorkspaceScreen::~WorkspaceScreen()
{
    blockInput(false);
    // The state is disposed while the panels still exist, then the page is deleted by hand: left
    // to the QWidget base, it would go only after the member m_state was destroyed.
    m_state->dispose();
    // The panels go before the state they show.
    delete m_page;
    m_page = nullptr;
}

void WorkspaceScreen::buildScreen()
{
    new shell::KeyEventScope(this, [this](QKeyEvent* event) {
        return onKey(event) ? shell::KeyEventResult::handled : shell::KeyEventResult::ignored;
    }, true);

    m_page = new QWidget(this);
    auto* column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_readOnlyNotice = new QLabel(m_page);
    (new shell::TranslatedTexts(m_readOnlyNotice))->setText(m_readOnlyNotice, readOnlyWorkspaceMessage());
    m_readOnlyNotice->setObjectName(QStringLiteral("workspace-readonly-notice"));
    m_readOnlyNotice->setWordWrap(true);
    m_readOnlyNotice->setContentsMargins(14, 8, 14, 8);
    shell::setTextSize(m_readOnlyNotice, 13);
    const shell::AppPalette colours = shell::appPaletteOf(this);
    m_readOnlyNotice->setStyleSheet(QStringLiteral("#workspace-readonly-notice{background:%1;color:%2}")
                                        .arg(colours.highlightFill.name(), colours.caution.name()));
    m_readOnlyNotice->hide();
    column->addWidget(m_readOnlyNotice);
    m_panels = new QWidget(m_page);
    column->addWidget(m_panels, 1);

    m_previewTopBarSlot = slotWidget(nullptr);
    m_overlayTopBarSlot = slotWidget(nullptr);
    m_pdfPanel = buildSourcePdfPanel(m_state->document(), m_state->sourcePdfs(), m_state->exportController(), m_panels);
    m_taskPanel = buildTaskWatermarkPanel(*m_state, m_panels);
    m_recipePanel = buildRecipePanel(*m_state, m_panels);
    m_previewPanel = buildPreviewPanel(*m_state, m_previewTopBarSlot, m_panels);
    m_overlay = new QWidget(m_panels);
    m_overlay->setObjectName(QStringLiteral("library-overlay"));
    m_overlay->setAutoFillBackground(true);
    auto* overlayColumn = new QVBoxLayout(m_overlay);
    overlayColumn->setContentsMargins(0, 0, 0, kBottomBarHeight);
    overlayColumn->addWidget(buildLibraryOverlay(*m_state, m_overlayTopBarSlot, m_overlay));
    m_topBar = buildWorkspaceTopBar(*m_state, nullptr);
    // The panel area also changes size when the notice shows or hides, without a resize of the
    // screen, so its own resize event drives the layout.
    m_panels->installEventFilter(this);
    // The first sync: it gives the parentless top bar its slot and sets what is visible.
    onStateChanged(allWorkspaceConcerns());
}

void WorkspaceScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the screen is hidden and shown, and a mounted state must not
    // start twice.
    if (!m_state->isMounted())
        m_state->start();
}

void WorkspaceScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_page->setGeometry(rect());
}

bool WorkspaceScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panels && event->type() == QEvent::Resize)
        applyLayout();
    if (m_inputBlocked && isUserInput(event->type())) {
        // During an undo or redo step the screen takes no pointer or keyboard input; dialogs above it do.
        auto* target = qobject_cast<QWidget*>(watched);
        // While input is blocked the filter sits on the whole application, so the target must be
        // checked. isAncestorOf is false for a widget in another window, which lets dialogs
        // through; objects that are not widgets pass too.
        if (target && (target == this || isAncestorOf(target)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceScreen::applyLayout()
{
    const WorkspaceLayout layout = buildWorkspaceLayout(m_panels->size());
    m_pdfPanel->setGeometry(layout.pdfPanel);
    m_taskPanel->setGeometry(layout.taskPanel);
    m_recipePanel->setGeometry(layout.recipePanel);
    m_previewPanel->setGeometry(layout.previewPanel);
    m_overlay->setGeometry(layout.libraryOverlay);
    // The clearance is in the panel area's coordinates, a mask in the overlay's own: with the
    // overlay at x 400, a clearance at x 900 is cut out at x 500. The cut part is neither drawn
    // nor clickable, so what lies under it stays reachable.
    m_overlay->setMask(QRegion(m_overlay->rect())
                       - QRegion(layout.bottomBarClearance.translated(-layout.libraryOverlay.topLeft())));
    m_overlay->raise();
}

void WorkspaceScreen::onStateChanged(WorkspaceConcerns concerns)
{
    if (!concerns.testFlag(WorkspaceConcern::screen) && !concerns.testFlag(WorkspaceConcern::history))
        return;
    m_readOnlyNotice->setVisible(m_state->document().isReadOnly());
    m_overlay->setVisible(m_state->libraryOverlay().isOpen());
    placeTopBar();
    blockInput(m_state->historyController().isApplyingUndoRedo());
}

void WorkspaceScreen::placeTopBar()
{
    QWidget* slot = m_state->libraryOverlay().isOpen() ? m_overlayTopBarSlot : m_previewTopBarSlot;
    // The same test picks the slot and the reserved width, so a bar already in its slot needs
    // neither changed.
    if (m_topBar->parentWidget() == slot)
        return;
    // While the overlay is open the preview header keeps the top bar's room empty.
    m_previewTopBarSlot->setMinimumWidth(m_state->libraryOverlay().isOpen() ? 132 : 0);
    slot->layout()->addWidget(m_topBar);
    // Adding the bar to the other slot's layout gives it a new parent, and Qt hides a widget that
    // changes parent.
    m_topBar->show();
}

void WorkspaceScreen::blockInput(bool blocked)
{
    // Repeated calls with the same value stop here; only a real change touches the application's
    // filter.
    if (blocked == m_inputBlocked)
        return;
    m_inputBlocked = blocked;
    if (blocked)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool WorkspaceScreen::onKey(QKeyEvent* event)
{
    const QWidget* focus = QApplication::focusWidget();
    UndoRedoKeyContext context;
    context.key = event->key();
    context.isKeyDown = event->type() == QEvent::KeyPress;
    context.isAutoRepeat = event->isAutoRepeat();
    context.control = event->modifiers().testFlag(Qt::ControlModifier);
    context.shift = event->modifiers().testFlag(Qt::ShiftModifier);
    context.routeIsCurrent = m_state->isRouteCurrent();
    // focusWidget() is null when no widget of the application has the focus. The quick input
    // counts only within editable text, so its flag is never set alone.
    context.focusInEditableText = focus && shell::isEditableTextField(focus);
    context.focusInQuickInput = context.focusInEditableText && m_state->task().quickInputFocus().hasFocus();
    return m_state->handleScreenKey(context);
}

} // namespace dorvalink::workspace
