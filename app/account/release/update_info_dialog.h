#pragma once

// The application information dialog: the product's marks, the installed version and the release status,
// with a button that runs a manual release check. Closing it while a check runs resets the service, so
// nothing is left waiting for that check.

#include "account/release/release_check_service.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dorvalink::account {

inline constexpr auto kProductIconAsset = ":/assets/branding/dorvalink-h1.png";

// The status line, in the UI language: the checking text while a check runs; on a system without releases
// its own line whatever the result; otherwise the result's text, or the invitation before any check.
QString updateStatusText(bool isChecking, InstalledPlatform platform, const std::optional<ReleaseCheckResult>& result);

class UpdateInfoDialog : public QWidget {
    Q_OBJECT
public:
    // `onChecked` runs after every manual check that came back while the dialog was open.
    UpdateInfoDialog(std::shared_ptr<ReleaseCheckService> service, std::function<void()> onChecked,
                     QWidget* parent = nullptr);
    ~UpdateInfoDialog() override;

    bool isChecking() const { return m_isChecking; }
    const std::optional<ReleaseCheckResult>& result() const { return m_result; }
    // The check button: ignored while a check runs.
    QCoro::Task<void> checkForUpdatesInDialog();

private:
    void showState();

    std::shared_ptr<ReleaseCheckService> m_service;
    std::function<void()> m_onChecked;
    std::optional<ReleaseCheckResult> m_result;
    bool m_isChecking = false;
    // Cleared first thing in the destructor: a check that comes back later finds the dialog gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QLabel* m_status;
    QProgressBar* m_progress;
    QPushButton* m_closeButton;
    QPushButton* m_checkButton;
};

// Shows the dialog over `parent` (a click outside closes it); done when it has closed.
QCoro::Task<void> showUpdateInfoDialog(QWidget* parent, std::shared_ptr<ReleaseCheckService> service,
                                       std::function<void()> onChecked);

} // namespace dorvalink::account
