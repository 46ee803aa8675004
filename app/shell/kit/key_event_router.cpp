#include "shell/kit/key_event_router.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace dorvalink::shell {

namespace {

int depthOf(const QWidget* widget)
{
    int depth = 0;
    for (; widget; widget = widget->parentWidget())
        ++depth;
    return depth;
}

// A key event travels from its first receiver up the parent chain; the handlers see it once, at the
// receiver Qt picked: the focus widget, or the window itself when nothing inside has the focus.
bool isFirstReceiver(QObject* watched)
{
    if (!watched->isWidgetType())
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus)
        return watched == focus;
    return static_cast<QWidget*>(watched)->isWindow();
}

} // namespace

KeyEventRouter::KeyEventRouter()
{
    qApp->installEventFilter(this);
}

KeyEventRouter& KeyEventRouter::instance()
{
    static KeyEventRouter* router = new KeyEventRouter; // lives as long as the application
    return *router;
}

void KeyEventRouter::addHandler(EarlyKeyHandler* handler)
{
    m_handlers.push_back(handler);
}

void KeyEventRouter::removeHandler(EarlyKeyHandler* handler)
{
    std::erase(m_handlers, handler);
}

std::vector<EarlyKeyHandler*> KeyEventRouter::handlersInnermostFirst() const
{
    std::vector<EarlyKeyHandler*> ordered = m_handlers;
    std::stable_sort(ordered.begin(), ordered.end(), [](EarlyKeyHandler* a, EarlyKeyHandler* b) {
        return depthOf(a->anchorWidget()) > depthOf(b->anchorWidget());
    });
    return ordered;
}

bool KeyEventRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (m_handlers.empty() || !isFirstReceiver(watched))
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    for (EarlyKeyHandler* handler : handlersInnermostFirst()) {
        // A handler may go away while an earlier one runs (a dialog closed by a press).
        if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end())
            continue;
        switch (handler->handleKeyEvent(keyEvent)) {
        case KeyEventResult::handled:
            return true;
        case KeyEventResult::skipRemainingHandlers:
            return false;
        case KeyEventResult::ignored:
            break;
        }
    }
    return false;
}

} // namespace dorvalink::shell
