#pragma once

// The full-window screen shown while the account is checked or prepared: the brand wordmark, a progress
// ring and a status text.

#include <QWidget>

class QLabel;

namespace dorvalink::account {

class AccountLoadingScreen : public QWidget {
    Q_OBJECT
public:
    // The status text is a Korean source text, translated when shown.
    explicit AccountLoadingScreen(QString statusText, QWidget* parent = nullptr);

    void setStatusText(QString statusText);

private:
    void retranslate();

    QString m_statusText;
    QLabel* m_status;
};

} // namespace dorvalink::account
