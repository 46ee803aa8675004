#pragma once

// The preview panel ("workspace-preview-panel"): the status line in its header, the output mode, the grid
// of first pages (or the page viewer while one PDF is expanded), the caption and the bottom bar. The whole
// panel is the preview's focus area; its keys go to the screen. A thin view: it redraws from its inputs
// whenever the workspace changes, and only a cell and the caption when a cell's picture arrives.

#include "workspace/preview/preview_panel_inputs.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace dorvalink::shell {
class SectionPanel;
}

namespace dorvalink::workspace {

class PreviewGrid;

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    PreviewPanel(PreviewPanelInputs inputs, QWidget* topBarSlot, QWidget* parent = nullptr);
    ~PreviewPanel() override;

    PreviewGrid* grid() const { return m_grid; }
    QLabel* statusLine() const { return m_status; }
    QLabel* caption() const { return m_caption; }
    QWidget* expandedView() const { return m_expanded; }

private:
    void resync();
    void syncExpandedView();
    void syncCaption();
    void onFocusChanged(QWidget* now);

    PreviewPanelInputs m_inputs;
    shell::SectionPanel* m_frame;
    QLabel* m_status;
    QWidget* m_body;
    QLabel* m_outputMode;
    QStackedWidget* m_pages;
    QLabel* m_empty;
    PreviewGrid* m_grid;
    QPointer<QWidget> m_expanded;
    std::optional<QString> m_expandedPath;
    QLabel* m_caption;
    // The application's focus changes, followed until this panel starts to go (its widgets close after).
    QMetaObject::Connection m_focusFollower;
};

} // namespace dorvalink::workspace
