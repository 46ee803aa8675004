#pragma once

// The library overlay's body: the panel while the overlay is open. It makes the panel (state and widgets)
// on opening and afresh when the overlay gives the panel a new key (an undo or redo step), and drops it on
// closing.

#include <QPointer>
#include <QWidget>

namespace dorvalink::workspace {

class LibraryOverlayController;
class WatermarkLibraryPanel;

class LibraryOverlayBody : public QWidget {
public:
    explicit LibraryOverlayBody(LibraryOverlayController& overlay, QWidget* parent = nullptr);
    ~LibraryOverlayBody() override;

    // The panel while the overlay shows it.
    WatermarkLibraryPanel* panel() const;

private:
    void follow();
    void mount();
    void unmount();

    QPointer<LibraryOverlayController> m_overlay;
    QPointer<WatermarkLibraryPanel> m_panel;
};

} // namespace dorvalink::workspace
