/*
 * Tracks open dialog routes in the order they were pushed, so that the last live one is current.
 * Entries are guarded pointers that turn null when their widget is destroyed, and each query drops
 * those first. A dialog that was never removed therefore cannot stay current after its
 * destruction.
 */
#include "shell/kit/route_stack.h"

#include <algorithm>

namespace dorvalink::shell {

RouteStack& RouteStack::instance()
{
    static RouteStack stack;
    return stack;
}

void RouteStack::push(QWidget* routeWidget)
{
    // Pushing a widget that is already listed moves it to the top instead of listing it twice.
    remove(routeWidget);
    m_routes.emplace_back(routeWidget);
}

void RouteStack::remove(QWidget* routeWidget)
{
    std::erase_if(m_routes, [routeWidget](const QPointer<QWidget>& entry) { return entry == routeWidget; });
    dropDeadEntries();
}

void RouteStack::dropDeadEntries() const
{
    std::erase_if(m_routes, [](const QPointer<QWidget>& entry) { return entry.isNull(); });
}

QWidget* RouteStack::current() const
{
    dropDeadEntries();
    return m_routes.empty() ? nullptr : m_routes.back().data();
}

QWidget* RouteStack::routeOf(const QWidget* widget) const
{
    dropDeadEntries();
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const bool isRoute = std::any_of(m_routes.begin(), m_routes.end(),
                                         [w](const QPointer<QWidget>& entry) { return entry == w; });
        if (isRoute)
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

int RouteStack::depth() const
{
    dropDeadEntries();
    // The main screen has no entry, so it is added here: two open dialogs give 3.
    return static_cast<int>(m_routes.size()) + 1;
}

} // namespace dorvalink::shell
