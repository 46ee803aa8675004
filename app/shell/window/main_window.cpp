/*
 * Filters the window's Qt events into named events for registered listeners. With close
 * interception on, a close request is refused and reported instead, until destroyWindow() lets one
 * through. Focus and restore are reported whether or not interception is on. Listeners are held as
 * plain pointers that the window does not own, so each must be removed before it is destroyed.
 */
#include "shell/window/main_window.h"

#include "shell/window/window_placement.h"

#include <QCloseEvent>
#include <QCursor>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace dorvalink::shell {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromLatin1(kMainWindowTitle));
    setMinimumSize(kMainWindowMinimumSize);
}

MainWindow::~MainWindow()
{
    // The content goes while the window is still whole: a screen inside it tells the window that it stops
    // listening, which must not reach a window whose own part is already destroyed.
    delete takeCentralWidget();
}

void MainWindow::addListener(WindowEventListener* listener)
{
    // A listener added twice is kept once, so it hears each event once.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void MainWindow::removeListener(WindowEventListener* listener)
{
    std::erase(m_listeners, listener);
}

QCoro::Task<void> MainWindow::destroyWindow()
{
    // Must be set before close(), or closeEvent() would refuse this request as well.
    m_destroying = true;
    close();
    co_return;
}

void MainWindow::showAtStartSize()
{
    // Clears only these three states, so that the size and position below apply to a normal
    // window.
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    resize(kMainWindowSize);
    if (const std::optional<QPoint> position =
            centredWindowPosition(kMainWindowSize, currentDisplayAreas(), QCursor::pos()))
        move(*position);
    setMinimumSize(kMainWindowMinimumSize);
    setWindowTitle(QString::fromLatin1(kMainWindowTitle));
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_preventClose && !m_destroying) {
        event->ignore();
        tellListeners(QString::fromLatin1(kWindowEventClose));
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // This event comes on losing activation too; the second test keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        tellListeners(QString::fromLatin1(kWindowEventFocus));
    } else if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Going from minimised to maximised counts as a restore; going from maximised to normal
        // does not.
        if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
            tellListeners(QString::fromLatin1(kWindowEventRestore));
    }
}

void MainWindow::tellListeners(const QString& eventName)
{
    // A listener may remove itself while it is told.
    const std::vector<WindowEventListener*> listeners = m_listeners;
    for (WindowEventListener* listener : listeners) {
        // If A removes B during the round, B is still in the copy but is skipped, as it may
        // already be destroyed.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->onWindowEvent(eventName);
    }
}

} // namespace dorvalink::shell
