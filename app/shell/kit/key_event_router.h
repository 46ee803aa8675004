#pragma once

// Early key handling: handlers registered here see every key press and release before the focused widget
// does. The innermost handler (the deepest anchor widget) is asked first; the first that handles the event
// consumes it.

#include <QObject>
#include <QWidget>

#include <vector>

class QKeyEvent;

namespace dorvalink::shell {

enum class KeyEventResult { handled, ignored, skipRemainingHandlers };

class EarlyKeyHandler {
public:
    virtual ~EarlyKeyHandler() = default;
    // The widget the handler belongs to; deeper anchors are asked first.
    virtual QWidget* anchorWidget() const = 0;
    virtual KeyEventResult handleKeyEvent(QKeyEvent* event) = 0;
};

class KeyEventRouter : public QObject {
    Q_OBJECT
public:
    static KeyEventRouter& instance();

    void addHandler(EarlyKeyHandler* handler);
    void removeHandler(EarlyKeyHandler* handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyEventRouter();
    std::vector<EarlyKeyHandler*> handlersInnermostFirst() const;

    std::vector<EarlyKeyHandler*> m_handlers; // registration order
};

} // namespace dorvalink::shell
