#include "workspace/library/library_overlay_body.h"

#include "workspace/library/library_panel_services.h"
#include "workspace/library/watermark_library_panel.h"
#include "workspace/workspace_screen_state.h"

#include <QVBoxLayout>

namespace dorvalink::workspace {

LibraryOverlayBody::LibraryOverlayBody(WorkspaceScreenState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&state, &WorkspaceScreenState::changed, this, &LibraryOverlayBody::follow);
    // The screen state goes first: its panel state, a child of it, is deleted after this signal.
    connect(&state, &QObject::destroyed, this, [this] { delete m_panel; });
    follow(allWorkspaceConcerns());
}

LibraryOverlayBody::~LibraryOverlayBody()
{
    delete m_panel;
    if (m_state)
        m_state->unmountLibraryPanel();
}

WatermarkLibraryPanel* LibraryOverlayBody::panel() const
{
    return m_panel;
}

void LibraryOverlayBody::follow(WorkspaceConcerns concerns)
{
    if (!m_state)
        return;
    if (!m_state->isLibraryOpen) {
        unmount();
        return;
    }
    WatermarkLibraryPanelState* current = m_state->libraryPanel();
    if (current == nullptr || m_panel == nullptr || &m_panel->state() != current) {
        unmount();
        mount();
        return;
    }
    if (concerns.testFlag(WorkspaceConcern::library))
        current->syncWithLibrary();
}

void LibraryOverlayBody::mount()
{
    WatermarkLibraryPanelState& panelState = m_state->mountLibraryPanel(libraryPanelDisplayServices(this));
    m_panel = new WatermarkLibraryPanel(panelState, this);
    layout()->addWidget(m_panel);
    m_panel->show();
}

void LibraryOverlayBody::unmount()
{
    if (m_panel == nullptr)
        return;
    // The panel may be the widget whose event led here: it goes once that event has returned, and its state
    // goes with it, after the widgets that show it.
    std::unique_ptr<WatermarkLibraryPanelState> panelState = m_state->unmountLibraryPanel();
    WatermarkLibraryPanel* panel = m_panel;
    m_panel.clear();
    layout()->removeWidget(panel);
    panel->hide();
    if (panelState)
        panelState.release()->setParent(panel);
    panel->deleteLater();
}

} // namespace dorvalink::workspace
