#include "shell/window/main_window.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

using namespace dorvalink::shell;

namespace {

class SilentListener : public WindowEventListener {
public:
    void onWindowEvent(const QString&) override {}
};

// Content that stops listening to its window when it goes, as the workspace screen does.
class ListeningContent : public QWidget {
public:
    ListeningContent(WindowManager& window, WindowEventListener& listener) : m_window(window), m_listener(listener)
    {
        m_window.addListener(&m_listener);
    }
    ~ListeningContent() override { m_window.removeListener(&m_listener); }

private:
    WindowManager& m_window;
    WindowEventListener& m_listener;
};

} // namespace

TEST(MainWindow, ItsContentGoesWhileTheWindowIsWhole)
{
    SilentListener listener;
    auto window = std::make_unique<MainWindow>();
    window->setCentralWidget(new ListeningContent(*window, listener));
    // Destroying the window destroys its content; the content's call into the window must reach a whole
    // window, not one whose own part is already gone (a pure virtual call).
    window.reset();
    SUCCEED();
}
