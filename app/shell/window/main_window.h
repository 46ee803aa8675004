#pragma once

// The application's main window: a QMainWindow that hands its close button, activation and un-minimising to
// the window listeners while close interception is on.

#include "shell/window/window_manager.h"

#include <QMainWindow>

#include <vector>

namespace dorvalink::shell {

// The sizes the main window opens with and cannot go below, and its title in every language.
inline constexpr QSize kMainWindowSize{1440, 900};
inline constexpr QSize kMainWindowMinimumSize{1180, 760};
inline constexpr auto kMainWindowTitle = "dorvalink";

class MainWindow : public QMainWindow, public WindowManager {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool preventsClose() const { return m_preventClose; }

    void setPreventClose(bool enabled) override { m_preventClose = enabled; }
    void addListener(WindowEventListener* listener) override;
    void removeListener(WindowEventListener* listener) override;
    QCoro::Task<void> destroyWindow() override;
    QWidget* dialogParent() const override { return const_cast<MainWindow*>(this); }

    // Leaves full screen, maximised and minimised states, sets the opening size centred on the screen under
    // the pointer, the minimum size and the title, then shows and activates the window.
    void showAtStartSize();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tellListeners(const QString& eventName);

    bool m_preventClose = false;
    bool m_destroying = false;
    std::vector<WindowEventListener*> m_listeners;
};

} // namespace dorvalink::shell
