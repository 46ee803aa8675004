#pragma once

// The library overlay's body: the panel while the overlay is open. It makes the panel (state and widgets)
// on opening and afresh when the screen gives the panel a new key (an undo or redo step), drops it on
// closing, and tells the panel when the screen's library changed.

#include "workspace/workspace_concern.h"

#include <QPointer>
#include <QWidget>

namespace dorvalink::workspace {

class WatermarkLibraryPanel;
class WorkspaceScreenState;

class LibraryOverlayBody : public QWidget {
public:
    LibraryOverlayBody(WorkspaceScreenState& state, QWidget* parent = nullptr);
    ~LibraryOverlayBody() override;

    // The panel while the overlay shows it.
    WatermarkLibraryPanel* panel() const;

private:
    void follow(WorkspaceConcerns concerns);
    void mount();
    void unmount();

    QPointer<WorkspaceScreenState> m_state;
    QPointer<WatermarkLibraryPanel> m_panel;
};

} // namespace dorvalink::workspace
