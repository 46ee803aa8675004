#pragma once

// The library overlay over the recipe and preview panels: whether it is open, the key its panel is made
// under and the panel's state while it is mounted. A history step gives the panel a new key, so the view
// makes it afresh; the library's changes reach the mounted panel through `followLibrary`. What it reads of
// the rest of the screen comes in as inputs, so tests build the real controller with fakes.

#include "workspace/library/watermark_library_panel_state.h"
#include "workspace/models/view_key.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace dorvalink::workspace {

struct LibraryOverlayInputs {
    // Whether the stored library has been read: the gear opens the overlay only then.
    std::function<bool()> isLibraryRestored;
    // What a panel made for the overlay is given: the screen's library and the operations it reports to.
    std::function<WatermarkLibraryPanelInputs()> panelInputs;
};

class LibraryOverlayController : public QObject {
    Q_OBJECT

public:
    explicit LibraryOverlayController(LibraryOverlayInputs inputs, QObject* parent = nullptr);
    ~LibraryOverlayController() override;

    bool isOpen() const { return m_open; }
    // Shows or hides the overlay.
    void setOpen(bool open);
    // The task panel's gear: opens or closes the overlay once the library is restored.
    void toggle();

    // The panel's state while the overlay shows it under the current key; none otherwise (the overlay is
    // closed, or a history step gave the panel a new key).
    WatermarkLibraryPanelState* currentPanel() const;
    // Makes the panel's state afresh under the current key, with the display's services.
    WatermarkLibraryPanelState& mountPanel(WatermarkLibraryPanelServices services);
    // Hands the panel's state to the view that showed it, which lets it go after its widgets.
    std::unique_ptr<WatermarkLibraryPanelState> unmountPanel();
    // A history step replaced the workspace: the panel starts afresh under a new key.
    void renewPanelKey();

    // Commits the current panel's pending inline edits; false while one stays open.
    bool flushPanelEdits();
    // The screen's library may have changed: the current panel looks again.
    void followLibrary();

Q_SIGNALS:
    void openChanged(bool open);
    // The overlay shows a panel under a new key: the view makes it afresh.
    void panelKeyChanged();

private:
    LibraryOverlayInputs m_inputs;
    bool m_open = false;
    ViewKey m_panelKey;
    // The mounted panel's state (a child of this object) and the key it was made under.
    QPointer<WatermarkLibraryPanelState> m_panel;
    ViewKey m_mountKey;
};

} // namespace dorvalink::workspace
