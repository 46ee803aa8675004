/*
 * Shows one page picture that can be zoomed and dragged. Wheel and pinch input goes through zoomAt
 * and dragging through pannedBy; both replace m_zoom, and placeBitmap then moves the child widget
 * that paints the page to the resulting rectangle. The zoom state depends on the area's size and
 * the picture's shape, so it is clamped again when either changes.
 */
#include "workspace/preview/zoomable_page_area.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QImage>
#include <QPinchGesture>
#include <QWheelEvent>

#include <cmath>

namespace dorvalink::workspace {
namespace {

// Room between the page and the area's edges at 1×.
constexpr double kPageMargin = 12;
// One wheel notch (120 units) zooms by 15 %.
double wheelFactor(int angleDelta)
{
    // The power makes opposite turns cancel out: 120 gives 1.15, −120 gives 1/1.15, and half a
    // notch gives the square root of 1.15.
    return std::pow(1.15, angleDelta / 120.0);
}

} // namespace

// The white page with the picture fitted inside, filling its own rectangle.
class ZoomablePageArea::PageBitmap : public QWidget {
public:
    explicit PageBitmap(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("expanded-bitmap"));
        // The child covers the page, so without this the presses and moves meant for the area
        // would land on it first.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Holds because paintEvent fills the whole rectangle before anything else, even with no
        // picture.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setPicture(PagePicturePtr picture)
    {
        m_picture = std::move(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!m_picture)
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage& image = m_picture->image();
        // The picture keeps its own shape inside the page (its pixel size is rounded).
        const QSizeF inside = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - inside.width()) / 2, (height() - inside.height()) / 2), inside);
        painter.drawImage(target, image);
    }

private:
    PagePicturePtr m_picture;
};

ZoomablePageArea::ZoomablePageArea(QWidget* parent) : QWidget(parent), m_bitmap(new PageBitmap(this))
{
    m_bitmap->hide();
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The zoom is clamped only when the shape changes, because a sharper picture of the same ratio has
// the same fitted size. The new picture must be stored first, since fittedSize reads it.
void ZoomablePageArea::setPicture(PagePicturePtr picture)
{
    const bool shapeChanged = !m_picture || !picture || m_picture->aspectRatio() != picture->aspectRatio();
    m_picture = std::move(picture);
    if (shapeChanged)
        m_zoom = clampedZoomPan(m_zoom, size(), fittedSize());
    m_bitmap->setPicture(m_picture);
    placeBitmap();
    updateCursor();
}

QSizeF ZoomablePageArea::fittedSize() const
{
    const double ratio = m_picture ? m_picture->aspectRatio() : kDefaultPageAspectRatio;
    // An area narrower or lower than both margins gives a negative side, which fittedPageSize
    // answers with an empty size.
    return fittedPageSize(ratio, QSizeF(width() - 2 * kPageMargin, height() - 2 * kPageMargin));
}

QRectF ZoomablePageArea::pageRect() const
{
    return zoomedPageRect(m_zoom, size(), fittedSize());
}

void ZoomablePageArea::placeBitmap()
{
    // Rounds outward to whole pixels, so the child may be slightly larger than the exact page.
    m_bitmap->setGeometry(pageRect().toAlignedRect());
    m_bitmap->setVisible(static_cast<bool>(m_picture));
}

void ZoomablePageArea::zoomAt(double factor, const QPointF& anchor)
{
    m_zoom = zoomedAt(m_zoom, factor, anchor, size(), fittedSize());
    placeBitmap();
    updateCursor();
}

void ZoomablePageArea::wheelEvent(QWheelEvent* event)
{
    // A wheel turn without Ctrl, or with no page to zoom, is ignored so that it goes on to the
    // parent.
    if (!(event->modifiers() & Qt::ControlModifier) || !m_picture) {
        event->ignore();
        return;
    }
    zoomAt(wheelFactor(event->angleDelta().y()), event->position());
    event->accept();
}

bool ZoomablePageArea::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && m_picture) {
            // The gesture reports a change, not a factor: 0.05 means zoom by 1.05.
            zoomAt(1.0 + gesture->value(), gesture->position());
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture)); pinch && m_picture) {
            // scaleFactor is the change since the previous pinch event, so the steps multiply up;
            // the centre comes in screen coordinates.
            zoomAt(pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint()));
            return true;
        }
    }
    return QWidget::event(event);
}

void ZoomablePageArea::mousePressEvent(QMouseEvent* event)
{
    // At 1× the page fits the view and cannot be moved, so the press is left to the parent.
    if (event->button() != Qt::LeftButton || m_zoom.scale <= kMinPageZoom) {
        event->ignore();
        return;
    }
    m_dragFrom = event->position();
    updateCursor();
}

void ZoomablePageArea::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore(); // the surrounding view follows the pointer too
    if (!m_dragFrom)
        return;
    m_zoom = pannedBy(m_zoom, event->position() - *m_dragFrom, size(), fittedSize());
    // The start point moves along, so each move adds only its own step. After pulling past an
    // edge, the page follows at once when the pointer turns back.
    m_dragFrom = event->position();
    placeBitmap();
}

void ZoomablePageArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragFrom.reset();
    updateCursor();
}

void ZoomablePageArea::resizeEvent(QResizeEvent* event)
{
    // The scale is kept, but a larger view overflows less and may need a smaller offset.
    m_zoom = clampedZoomPan(m_zoom, size(), fittedSize());
    placeBitmap();
    QWidget::resizeEvent(event);
}

// Reads m_dragFrom and m_zoom, so it has to be called after they change. A drag in progress wins
// over the open hand.
void ZoomablePageArea::updateCursor()
{
    if (m_dragFrom)
        setCursor(Qt::ClosedHandCursor);
    else if (m_zoom.scale > kMinPageZoom)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

} // namespace dorvalink::workspace
