#include "export/output_folder_opener.h"

#include "common/errors.h"
#include "platform/file_entries.h"

#include <QFileInfo>
#include <QProcess>

namespace dorvalink::exporting {

QCoro::Task<void> launchDetached(QString program, QStringList arguments)
{
    if (!QProcess::startDetached(program, arguments))
        throw StateError(QStringLiteral("Could not start %1").arg(program));
    co_return;
}

QCoro::Task<void> openOutputFolder(QString path, ProgramLauncher launcher)
{
    if (!platform::isDirectory(path))
        throw FileSystemError(QStringLiteral("Output directory does not exist, path = '%1'").arg(path));
    // An absolute path never starts with "-", so the opener cannot read it as an option.
    const QStringList arguments{QFileInfo(path).absoluteFilePath()};
    QCoro::Task<void> launch = launcher(QStringLiteral("xdg-open"), arguments);
    co_await std::move(launch);
}

} // namespace dorvalink::exporting
