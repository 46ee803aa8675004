#pragma once

// What the preview panel shows instead of the grid while a PDF is open in the page viewer: a header with
// the file's name and the output mode, the viewer of that PDF, and over it the buttons that step to the
// previous or next listed PDF, shown while the pointer is near the viewer's left or right edge. A different
// PDF gets a new viewer; every change of the workspace lets the viewer check its revision.

#include "workspace/preview/preview_panel_inputs.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace dorvalink::shell {
class PlainTextLine;
}

namespace dorvalink::workspace {

class ExpandedPageViewer;

// How near an edge of the viewer the pointer brings up the neighbouring PDF's button.
inline constexpr int kViewerHoverEdge = 54;

// -1 near the left edge of an area `width` wide, +1 near its right edge, 0 elsewhere or outside.
int viewerHoverSideAt(int x, int width);

class ExpandedPreviewView : public QWidget {
    Q_OBJECT

public:
    explicit ExpandedPreviewView(PreviewPanelInputs inputs, QWidget* parent = nullptr);

    // The viewer of the expanded PDF; none while no PDF is expanded.
    ExpandedPageViewer* viewer() const;
    QWidget* viewerArea() const { return m_viewerArea; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void resync();
    void retranslate();
    void showViewerFor(const QString& path);
    void dropViewer();
    void placeHoverButtons();
    void followPointer(const QPoint& globalPosition);

    PreviewPanelInputs m_inputs;
    shell::PlainTextLine* m_fileName = nullptr;
    QLabel* m_outputMode = nullptr;
    QWidget* m_viewerArea = nullptr;
    QPointer<ExpandedPageViewer> m_viewer;
    QString m_viewerPath;
    QToolButton* m_previousPdf = nullptr;
    QToolButton* m_nextPdf = nullptr;
    bool m_wasShown = false;
};

} // namespace dorvalink::workspace
