/*
 * Opens and closes the library overlay and looks after the state of its panel. Mounting stamps the
 * panel with the current key, and renewing the key makes that panel stale until the next mount.
 * Edits are flushed and library changes followed only through a panel that is present, open and
 * not stale.
 */
#include "workspace/control/library_overlay_controller.h"

namespace dorvalink::workspace {

LibraryOverlayController::LibraryOverlayController(LibraryOverlayInputs inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
}

LibraryOverlayController::~LibraryOverlayController() = default;

void LibraryOverlayController::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    Q_EMIT openChanged(open);
}

void LibraryOverlayController::toggle()
{
    if (m_inputs.isLibraryRestored())
        setOpen(!m_open);
}

WatermarkLibraryPanelState* LibraryOverlayController::currentPanel() const
{
    if (!m_panel || !m_open || !(m_mountKey == m_panelKey))
        return nullptr;
    return m_panel.data();
}

WatermarkLibraryPanelState& LibraryOverlayController::mountPanel(WatermarkLibraryPanelServices services)
{
    // The old panel goes before the new one's inputs are gathered, so two never exist together.
    // Deleting null is harmless.
    delete m_panel.data();
    // A child of this controller: the views hear of the controller's end first (QObject::destroyed) and let
    // go of it before it goes.
    m_panel = new WatermarkLibraryPanelState(m_inputs.panelInputs(), std::move(services), this);
    m_mountKey = m_panelKey;
    return *m_panel;
}

std::unique_ptr<WatermarkLibraryPanelState> LibraryOverlayController::unmountPanel()
{
    std::unique_ptr<WatermarkLibraryPanelState> panel(m_panel.data());
    m_panel.clear();
    // Without a parent, the panel belongs to the returned pointer alone; otherwise this controller
    // would delete it as well.
    if (panel)
        panel->setParent(nullptr);
    return panel;
}

void LibraryOverlayController::renewPanelKey()
{
    m_panelKey = ViewKey();
    Q_EMIT panelKeyChanged();
}

bool LibraryOverlayController::flushPanelEdits()
{
    WatermarkLibraryPanelState* panel = currentPanel();
    // With no current panel there is nothing to flush, which counts as success.
    return panel == nullptr || panel->flushLibraryPanelEdits();
}

void LibraryOverlayController::followLibrary()
{
    if (WatermarkLibraryPanelState* panel = currentPanel())
        panel->syncWithLibrary();
}

} // namespace dorvalink::workspace
