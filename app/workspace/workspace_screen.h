#pragma once

// The main window's screen: the four panels side by side, the library overlay above the recipe and preview
// panels while it is open, a notice above them when the workspace is read-only, and the window's undo and
// redo keys. It owns its state and starts it when it is first shown.

#include "workspace/workspace_screen_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace dorvalink::shell {
class KeyEventScope;
}

namespace dorvalink::workspace {

class WorkspaceScreen : public QWidget {
    Q_OBJECT

public:
    explicit WorkspaceScreen(std::unique_ptr<WorkspaceScreenState> state, QWidget* parent = nullptr);
    ~WorkspaceScreen() override;

    WorkspaceScreenState& state() const { return *m_state; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildScreen();
    void applyLayout();
    void onStateChanged(WorkspaceConcerns concerns);
    void placeTopBar();
    void blockInput(bool blocked);
    bool onKey(QKeyEvent* event);

    std::unique_ptr<WorkspaceScreenState> m_state;
    QWidget* m_page = nullptr;
    QLabel* m_readOnlyNotice = nullptr;
    QWidget* m_panels = nullptr;
    QWidget* m_pdfPanel = nullptr;
    QWidget* m_taskPanel = nullptr;
    QWidget* m_recipePanel = nullptr;
    QWidget* m_previewPanel = nullptr;
    QWidget* m_overlay = nullptr;
    QWidget* m_topBar = nullptr;
    QWidget* m_previewTopBarSlot = nullptr;
    QWidget* m_overlayTopBarSlot = nullptr;
    bool m_inputBlocked = false;
};

} // namespace dorvalink::workspace
