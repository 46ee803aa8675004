#pragma once

// Opening a web address with the operating system's opener (help videos, account and site pages).

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace dorvalink::shell {

// Runs a program with an argument list (never through a shell), waits for it and gives its exit code;
// throws when the program cannot be started or does not end in time.
using ProcessRunner = std::function<QCoro::Task<int>(QString program, QStringList arguments)>;

QCoro::Task<int> runSystemProcess(QString program, QStringList arguments);

// Only https addresses with a host and without user information are opened. On the desktop the opener is
// `xdg-open` (the default); a caller that states Windows and not the desktop opener gets PowerShell's
// Start-Process. True exactly when the opener ended with exit code 0; every failure gives false.
QCoro::Task<bool> openHttpsUrlWithSystem(QUrl url, std::optional<bool> isWindows = std::nullopt,
                                         ProcessRunner runProcess = runSystemProcess,
                                         std::optional<bool> usesDesktopOpener = std::nullopt);

QCoro::Task<bool> openWebPage(QUrl url);

// The address checks of openHttpsUrlWithSystem, exposed for callers that want to show a link instead.
bool isOpenableHttpsUrl(const QUrl& url);

} // namespace dorvalink::shell
