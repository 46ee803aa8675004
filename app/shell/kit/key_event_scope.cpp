/*
 * Offers key events to a callback while its widget is visible, in the current route and suitably
 * placed relative to the focus. The scope is a child of that widget, so it dies with it;
 * construction and destruction register and unregister it with the router.
 */
#include "shell/kit/key_event_scope.h"

#include "shell/kit/route_stack.h"

#include <QApplication>

namespace dorvalink::shell {

KeyEventScope::KeyEventScope(QWidget* child, KeyCallback onKey, bool whenUnfocused)
    : QObject(child), m_child(child), m_onKey(std::move(onKey)), m_whenUnfocused(whenUnfocused)
{
    KeyEventRouter::instance().addHandler(this);
}

KeyEventScope::~KeyEventScope()
{
    KeyEventRouter::instance().removeHandler(this);
}

bool KeyEventScope::isEligible() const
{
    if (!m_child || !m_child->isVisible() || !RouteStack::instance().isInCurrentRoute(m_child))
        return false;
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == m_child || m_child->isAncestorOf(focus)))
        return true;
    // Nothing inside has the focus: it rests on the window or on a container around the scope.
    return m_whenUnfocused && (!focus || focus->isAncestorOf(m_child));
}

KeyEventResult KeyEventScope::handleKeyEvent(QKeyEvent* event)
{
    // Being ineligible returns ignored, so the router goes on to the next handler.
    if (!isEligible())
        return KeyEventResult::ignored;
    return m_onKey(event);
}

} // namespace dorvalink::shell
