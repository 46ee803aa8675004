#include "workspace/library/library_overlay_body.h"

#include "workspace/control/library_overlay_controller.h"
#include "workspace/library/library_panel_services.h"
#include "workspace/library/watermark_library_panel.h"

#include <QVBoxLayout>

namespace dorvalink::workspace {

LibraryOverlayBody::LibraryOverlayBody(LibraryOverlayController& overlay, QWidget* parent)
    : QWidget(parent), m_overlay(&overlay)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&overlay, &LibraryOverlayController::openChanged, this, &LibraryOverlayBody::follow);
    connect(&overlay, &LibraryOverlayController::panelKeyChanged, this, &LibraryOverlayBody::follow);
    // The overlay goes first: its panel state, a child of it, is deleted after this signal.
    connect(&overlay, &QObject::destroyed, this, [this] { delete m_panel; });
    follow();
}

LibraryOverlayBody::~LibraryOverlayBody()
{
    delete m_panel;
    if (m_overlay)
        m_overlay->unmountPanel();
}

WatermarkLibraryPanel* LibraryOverlayBody::panel() const
{
    return m_panel;
}

void LibraryOverlayBody::follow()
{
    if (!m_overlay)
        return;
    if (!m_overlay->isOpen()) {
        unmount();
        return;
    }
    const WatermarkLibraryPanelState* current = m_overlay->currentPanel();
    if (current == nullptr || m_panel == nullptr || &m_panel->state() != current) {
        unmount();
        mount();
    }
}

void LibraryOverlayBody::mount()
{
    WatermarkLibraryPanelState& panelState = m_overlay->mountPanel(libraryPanelDisplayServices(this));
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
    std::unique_ptr<WatermarkLibraryPanelState> panelState = m_overlay->unmountPanel();
    WatermarkLibraryPanel* panel = m_panel;
    m_panel.clear();
    layout()->removeWidget(panel);
    panel->hide();
    if (panelState)
        panelState.release()->setParent(panel);
    panel->deleteLater();
}

} // namespace dorvalink::workspace
