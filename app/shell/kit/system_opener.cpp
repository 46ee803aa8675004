/*
 * Opens web addresses by running the platform's opener as a child process and waiting for its
 * result. An address first has to pass isOpenableHttpsUrl, then a program and its arguments are
 * chosen, and the runner's exit code becomes true or false. The runner throws when the process
 * does not end normally, and openHttpsUrlWithSystem turns that into false.
 */
#include "shell/kit/system_opener.h"

#include "common/errors.h"

#include "common/async.h"

#include <QProcess>
#include <QTimer>

namespace dorvalink::shell {

namespace {

constexpr int kOpenerTimeoutMs = 30'000;

QString powerShellStartCommand(const QString& urlText)
{
    QString quoted = urlText;
    // Inside a single-quoted PowerShell string two quotes stand for one, so a quote in the address
    // does not end the string: a'b becomes a''b.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Stop makes a failing Start-Process end the command with an error, so that the failure
    // reaches the exit code.
    return QStringLiteral("$ErrorActionPreference = 'Stop'; Start-Process -FilePath '") + quoted + QLatin1Char('\'');
}

} // namespace

QCoro::Task<int> runSystemProcess(QString program, QStringList arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    SharedPromise<std::optional<int>> ended; // none: did not start, crashed or timed out
    QObject::connect(&process, &QProcess::finished, [ended](int exitCode, QProcess::ExitStatus status) mutable {
        ended.resolve(status == QProcess::NormalExit ? std::optional<int>(exitCode) : std::nullopt);
    });
    // A program that fails to start never emits finished, so without this the wait would last
    // until the timeout. A crash does emit finished and is handled above.
    QObject::connect(&process, &QProcess::errorOccurred, [ended](QProcess::ProcessError error) mutable {
        if (error == QProcess::FailedToStart)
            ended.resolve(std::nullopt);
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [ended]() mutable { ended.resolve(std::nullopt); });
    // The timer and the connections are set up before the start, so that no early signal is missed
    // and the limit of 30 seconds covers starting too.
    timeout.start(kOpenerTimeoutMs);
    process.start(program, arguments);
    const std::optional<int> exitCode = co_await ended;
    if (!exitCode) {
        // After a timeout the program may still be running; it is killed and given up to a second
        // to end before the process object goes away.
        process.kill();
        process.waitForFinished(1000);
        throw StateError(program + QStringLiteral(" did not run to its end"));
    }
    co_return *exitCode;
}

bool isOpenableHttpsUrl(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.userInfo().isEmpty();
}

QCoro::Task<bool> openHttpsUrlWithSystem(QUrl url, std::optional<bool> isWindows, ProcessRunner runProcess,
                                         std::optional<bool> usesDesktopOpener)
{
    if (!isOpenableHttpsUrl(url))
        co_return false;
    const QString urlText = url.toString(QUrl::FullyEncoded);
    QString program;
    QStringList arguments;
    // The desktop opener is tested first, so isWindows counts only when the caller passes false
    // for usesDesktopOpener.
    if (usesDesktopOpener.value_or(true)) {
        program = QStringLiteral("xdg-open");
        arguments = {urlText};
    } else if (isWindows.value_or(false)) {
        program = QStringLiteral("powershell.exe");
        arguments = {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
                     powerShellStartCommand(urlText)};
    } else {
        co_return false;
    }
    try {
        co_return co_await runProcess(program, arguments) == 0;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> openWebPage(QUrl url)
{
    co_return co_await openHttpsUrlWithSystem(std::move(url));
}

} // namespace dorvalink::shell
