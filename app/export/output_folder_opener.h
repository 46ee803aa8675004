#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace dorvalink::exporting {

// Starts a program with an argument list (never through a shell) and does not wait for it.
using ProgramLauncher = std::function<QCoro::Task<void>(QString program, QStringList arguments)>;

// Starts the program detached; fails with a StateError when it cannot be started.
QCoro::Task<void> launchDetached(QString program, QStringList arguments);

// Shows a folder in the system's file manager ("xdg-open"). Fails with a FileSystemError "Output directory
// does not exist" when no folder is at the path, and then starts nothing.
QCoro::Task<void> openOutputFolder(QString path, ProgramLauncher launcher = launchDetached);

} // namespace dorvalink::exporting
