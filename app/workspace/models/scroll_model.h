#pragma once

// The state side of a scrolling list: its offset and the height of its viewport, reported by the bound
// widget, and requests from the state to scroll.

#include <QObject>

namespace dorvalink::workspace {

class ScrollModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    double offset() const { return m_offset; }
    // The viewport's extent along the scroll direction; 0 until the widget has been laid out.
    double viewportExtent() const { return m_viewportExtent; }
    bool hasViewport() const { return m_viewportExtent > 0; }

    // Reported by the bound widget.
    void setPosition(double offset, double viewportExtent);
    // Asks the bound widget to scroll to `offset`.
    void jumpTo(double offset) { Q_EMIT jumpRequested(offset); }

Q_SIGNALS:
    void scrolled();
    void jumpRequested(double offset);

private:
    double m_offset = 0;
    double m_viewportExtent = 0;
};

} // namespace dorvalink::workspace
