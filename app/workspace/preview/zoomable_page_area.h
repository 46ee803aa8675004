#pragma once

// The page viewer's page: a white page of the picture's shape with the picture fitted inside (a child with
// the automation key "expanded-bitmap", placed where the page is), zoomed from 1× to 4× by Ctrl+wheel or a
// pinch and moved by dragging. It shows whatever picture it is given and keeps the zoom while pictures
// change.

#include "workspace/preview/page_picture.h"
#include "workspace/preview/zoom_pan.h"

#include <QWidget>

namespace dorvalink::workspace {

class ZoomablePageArea : public QWidget {
    Q_OBJECT

public:
    explicit ZoomablePageArea(QWidget* parent = nullptr);

    // None shows no page (the owner shows a spinner or a message over the area instead).
    void setPicture(PagePicturePtr picture);
    const PagePicturePtr& picture() const { return m_picture; }
    const ZoomPan& zoom() const { return m_zoom; }
    // Where the page is drawn now.
    QRectF pageRect() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QSizeF fittedSize() const;
    void zoomAt(double factor, const QPointF& anchor);
    void updateCursor();
    void placeBitmap();

    class PageBitmap;
    PageBitmap* m_bitmap;
    PagePicturePtr m_picture;
    ZoomPan m_zoom;
    std::optional<QPointF> m_dragFrom;
};

} // namespace dorvalink::workspace
