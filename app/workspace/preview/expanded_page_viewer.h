#pragma once

// The page viewer's view: the zoomable page (with a spinner or a message while there is none) above a
// footer with the close button, page navigation, the page number field, a spinner and the status line.
// It shows its `PageViewerController` and passes the user's actions to it; one viewer serves one PDF.

#include "workspace/preview/page_viewer_controller.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;

namespace dorvalink::shell {
class PlainTextLine;
class ProgressRing;
} // namespace dorvalink::shell

namespace dorvalink::workspace {

class ZoomablePageArea;

class ExpandedPageViewer : public QWidget {
    Q_OBJECT

public:
    ExpandedPageViewer(const QString& path, int initialPage, PageViewerCallbacks callbacks,
                       std::function<void()> onClose, QWidget* parent = nullptr);
    ~ExpandedPageViewer() override;

    PageViewerController& controller() { return *m_controller; }
    ZoomablePageArea* pageArea() const { return m_pageArea; }
    QWidget* footer() const { return m_footer; }

private:
    QWidget* buildFooter(std::function<void()> onClose);
    void retranslate();
    void resync();

    std::unique_ptr<PageViewerController> m_controller;
    ZoomablePageArea* m_pageArea = nullptr;
    shell::ProgressRing* m_pageSpinner = nullptr;
    QLabel* m_pageError = nullptr;
    QWidget* m_renderedMarker = nullptr;
    QWidget* m_footer = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_previous = nullptr;
    QLineEdit* m_pageNumber = nullptr;
    QLabel* m_pageCount = nullptr;
    QToolButton* m_next = nullptr;
    shell::ProgressRing* m_loadingRing = nullptr;
    shell::PlainTextLine* m_status = nullptr;
};

} // namespace dorvalink::workspace
