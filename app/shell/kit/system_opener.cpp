#include "shell/kit/system_opener.h"

#include "common/errors.h"

#include <QCoro/QCoroProcess>
#include <QProcess>

#include <memory>

namespace dorvalink::shell {

namespace {

constexpr int kOpenerTimeoutMs = 30'000;

QString powerShellStartCommand(const QString& urlText)
{
    QString quoted = urlText;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("$ErrorActionPreference = 'Stop'; Start-Process -FilePath '") + quoted + QLatin1Char('\'');
}

} // namespace

QCoro::Task<int> runSystemProcess(QString program, QStringList arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    if (!co_await qCoro(*process).start(program, arguments))
        throw StateError(QStringLiteral("Could not start ") + program);
    if (!co_await qCoro(*process).waitForFinished(std::chrono::milliseconds(kOpenerTimeoutMs))) {
        process->kill();
        process->waitForFinished(1000);
        throw StateError(program + QStringLiteral(" did not finish"));
    }
    if (process->exitStatus() != QProcess::NormalExit)
        throw StateError(program + QStringLiteral(" crashed"));
    co_return process->exitCode();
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
