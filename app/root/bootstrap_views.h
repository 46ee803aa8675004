#pragma once

// What the root shows while the account services start, and when they cannot: the waiting view (the
// wordmark and a spinner) and the error card. Both sit centred on a page whose top-right corner holds the
// settings menus, so language and theme can be changed before signing in.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace dorvalink::shell {
class AppIcon;
}

namespace dorvalink::root {

class BootstrapWaitingView : public QWidget {
    Q_OBJECT
public:
    // Takes `corner` (may be none).
    explicit BootstrapWaitingView(QWidget* corner, QWidget* parent = nullptr);
};

// The card's content: the configuration error offers no retry.
enum class BootstrapFailure { configuration, connection };

class BootstrapErrorCard : public QWidget {
    Q_OBJECT
public:
    BootstrapErrorCard(BootstrapFailure failure, std::function<void()> onUseLocal, std::function<void()> onRetry,
                       QWidget* corner, QWidget* parent = nullptr);

    BootstrapFailure failure() const { return m_failure; }

private:
    void retranslate();

    BootstrapFailure m_failure;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_useLocal = nullptr;
    QPushButton* m_retry = nullptr;
};

} // namespace dorvalink::root
