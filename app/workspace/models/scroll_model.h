#pragma once

// The state side of a scrolling list: its offset and the height of its viewport, reported by the bound
// widget, and requests from the state to scroll.

#include <QObject>
#include <QString>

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
    // Asks the bound widget to scroll smoothly to `offset` (80 ms, easing out), within its range.
    void animateTo(double offset) { Q_EMIT animateRequested(offset); }
    // Asks the bound widget to bring the element with this automation key into view after the next frame.
    void reveal(const QString& automationKey) { Q_EMIT revealRequested(automationKey); }

Q_SIGNALS:
    void scrolled();
    void jumpRequested(double offset);
    void animateRequested(double offset);
    void revealRequested(const QString& automationKey);

private:
    double m_offset = 0;
    double m_viewportExtent = 0;
};

} // namespace dorvalink::workspace
