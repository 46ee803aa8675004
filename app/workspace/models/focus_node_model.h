#pragma once

// The state side of a keyboard focus target: whether the panel's widget holds the focus, and requests from
// the state to give it the focus. The widget that binds to it reports its focus changes and acts on the
// requests.

#include <QObject>

namespace dorvalink::workspace {

class FocusNodeModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool hasFocus() const { return m_hasFocus; }
    // Called by the bound widget when it gains or loses the focus.
    void setHasFocus(bool hasFocus);
    // Asks the bound widget to take the focus (nothing happens without one).
    void requestFocus() { Q_EMIT focusRequested(); }
    // Asks the bound widget to let the focus go.
    void unfocus() { Q_EMIT unfocusRequested(); }

Q_SIGNALS:
    void focusChanged(bool hasFocus);
    void focusRequested();
    void unfocusRequested();

private:
    bool m_hasFocus = false;
};

} // namespace dorvalink::workspace
