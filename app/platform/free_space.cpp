#include "platform/free_space.h"

#include "common/errors.h"
#include "common/text.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace dorvalink::platform {
namespace {

struct DfOutcome {
    enum class Kind { notStarted, timedOut, exited } kind = Kind::notStarted;
    int exitCode = -1;
    QString output;
};

// Runs on a worker thread: QProcess's blocking waits need no event loop there, and the UI thread only
// awaits the result.
DfOutcome runDf(const QString& program, const QString& folder, std::chrono::milliseconds timeout)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    // "--" keeps a folder whose name starts with "-" from being read as an option.
    process.start(program, {QStringLiteral("-Pk"), QStringLiteral("--"), folder}, QIODevice::ReadOnly);
    const int limit = static_cast<int>(timeout.count());
    if (!process.waitForStarted(limit))
        return {DfOutcome::Kind::notStarted, -1, {}};
    const int remaining = std::max<qint64>(0, limit - clock.elapsed());
    if (!process.waitForFinished(remaining)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1); // reaps the killed process so that nothing is left behind
            return {DfOutcome::Kind::timedOut, -1, {}};
        }
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {DfOutcome::Kind::exited, -1, {}};
    return {DfOutcome::Kind::exited, process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

} // namespace

std::optional<std::int64_t> parseDfAvailableBytes(const QString& output)
{
    const QStringList lines = trimText(output).split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return std::nullopt;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList fields = trimText(lines.last()).split(blanks);
    if (fields.size() < 4)
        return std::nullopt;
    bool ok = false;
    const qlonglong kibibytes = fields[3].toLongLong(&ok);
    if (!ok || kibibytes > std::numeric_limits<std::int64_t>::max() / 1024)
        return std::nullopt;
    return static_cast<std::int64_t>(kibibytes) * 1024;
}

QCoro::Task<std::optional<std::int64_t>> freeBytesOfVolume(QString folder, DfCommand command)
{
    const DfOutcome outcome = co_await QtConcurrent::run(runDf, command.program, folder, command.timeout);
    switch (outcome.kind) {
    case DfOutcome::Kind::notStarted:
        co_return std::nullopt;
    case DfOutcome::Kind::timedOut:
        throw StateError(QStringLiteral("Free-space query timed out: %1").arg(folder));
    case DfOutcome::Kind::exited:
        break;
    }
    if (outcome.exitCode != 0)
        co_return std::nullopt;
    co_return parseDfAvailableBytes(outcome.output);
}

} // namespace dorvalink::platform
