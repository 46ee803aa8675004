#pragma once

// The bottom bar under the preview grid or the page viewer: a thin rule on top, then at the right end the
// output-folder button and the export button. A view over the screen state: every text, face and enabled
// state comes from the state, and the buttons start only the state's operations.

#include <QWidget>

namespace dorvalink::workspace {

class BarButton;
class WorkspaceScreenState;

class WorkspaceBottomBar : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceBottomBar(WorkspaceScreenState& state, QWidget* parent = nullptr);

    BarButton* folderButton() const { return m_folder; }
    BarButton* exportButton() const { return m_export; }
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followSettingsServices();

    WorkspaceScreenState& m_state;
    BarButton* m_folder = nullptr;
    BarButton* m_export = nullptr;
};

} // namespace dorvalink::workspace
