#pragma once

// What the main screen asks of the window it lives in: to intercept the close button, to hear the
// window's events ("close", "focus", "restore"), and to destroy the window at the end of its close flow.

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace dorvalink::shell {

inline constexpr auto kWindowEventClose = "close";
inline constexpr auto kWindowEventFocus = "focus";
inline constexpr auto kWindowEventRestore = "restore";

class WindowEventListener {
public:
    virtual ~WindowEventListener() = default;
    virtual void onWindowEvent(const QString& eventName) = 0;
};

class WindowManager {
public:
    virtual ~WindowManager() = default;

    // setWindowPreventClose: with true the close button only reports "close" to the listeners.
    virtual void setPreventClose(bool enabled) = 0;
    virtual void addListener(WindowEventListener* listener) = 0;
    virtual void removeListener(WindowEventListener* listener) = 0;
    // destroyMainWindow: closes the window for good, which ends the application. Failures reach the caller.
    virtual QCoro::Task<void> destroyWindow() = 0;
    // The window the screen's dialogs cover; none when there is no window.
    virtual QWidget* dialogParent() const = 0;
};

} // namespace dorvalink::shell
