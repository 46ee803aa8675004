#pragma once

// Hands raw key events to a callback while its widget's route is the current one and the keyboard focus
// is inside the widget (or, with `whenUnfocused`, while nothing inside the widget's window has the focus
// beyond an enclosing container). Lives as long as the widget it is attached to.

#include "shell/kit/key_event_router.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace dorvalink::shell {

class KeyEventScope : public QObject, public EarlyKeyHandler {
    Q_OBJECT
public:
    using KeyCallback = std::function<KeyEventResult(QKeyEvent* event)>;

    KeyEventScope(QWidget* child, KeyCallback onKey, bool whenUnfocused = false);
    ~KeyEventScope() override;

    QWidget* anchorWidget() const override { return m_child; }
    KeyEventResult handleKeyEvent(QKeyEvent* event) override;

private:
    bool isEligible() const;

    QPointer<QWidget> m_child;
    KeyCallback m_onKey;
    bool m_whenUnfocused;
};

} // namespace dorvalink::shell
