#pragma once

// The stack of routes: the main screen at the bottom (no widget) and one entry per open app dialog.
// Only the topmost route reacts to keys.

#include <QPointer>
#include <QWidget>

#include <vector>

namespace dorvalink::shell {

class RouteStack {
public:
    static RouteStack& instance();

    void push(QWidget* routeWidget);
    void remove(QWidget* routeWidget);

    // The topmost dialog route, or nullptr while the main screen is current.
    QWidget* current() const;
    // The route `widget` lives in: the nearest enclosing dialog route, or nullptr for the main screen.
    QWidget* routeOf(const QWidget* widget) const;
    bool isInCurrentRoute(const QWidget* widget) const { return routeOf(widget) == current(); }
    int depth() const;

private:
    void dropDeadEntries() const;
    mutable std::vector<QPointer<QWidget>> m_routes;
};

} // namespace dorvalink::shell
