// Writes a bundle given in the workspace.json form into a backup file exactly as the app does, or prints
// the workspace.json form of the bundle a backup holds. Refusals print the user message on standard error
// and end with status 1.
//
//   dorvalink_backup write OUT --workspace BUNDLE.json [--password P] [--kind full|share]
//   dorvalink_backup read IN [--password P]

#include "backup/backup_reading.h"
#include "backup/picked_backup_file.h"
#include "backup/workspace_backup_service.h"
#include "backup/workspace_bundle_json.h"
#include "common/errors.h"
#include "export/describe_error.h"
#include "platform/atomic_file_replace.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace dorvalink;

namespace {

// The version text the app writes until it has read its installed version.
const QString kAppVersionText = QStringLiteral("1.0.2+100");

// The parsed command line. An absent password differs from an empty one, workspace stays unset for
// read, and kind is full unless --kind says otherwise.
struct BackupArguments {
    QString command;
    QString file;
    std::optional<QString> workspace;
    std::optional<QString> password;
    data::WorkspaceBackupKind kind = data::WorkspaceBackupKind::full;
};

QString usage()
{
    return QStringLiteral("usage: dorvalink_backup write OUT --workspace BUNDLE.json [--password P] [--kind full|share]\n"
                          "       dorvalink_backup read IN [--password P]");
}

// Expects the list without the program name: command, file, then options in pairs of name and
// value. For example, write OUT --workspace B.json --kind share leaves two pairs for the loop. A
// repeated option keeps its last value.
BackupArguments parseArguments(QStringList arguments)
{
    BackupArguments parsed;
    // The size is tested first, because indexing an empty list is not allowed.
    if (arguments.size() < 2 || (arguments[0] != "write" && arguments[0] != "read"))
        throw ArgumentError(usage());
    parsed.command = arguments.takeFirst();
    parsed.file = arguments.takeFirst();
    while (!arguments.isEmpty()) {
        const QString option = arguments.takeFirst();
        if (arguments.isEmpty())
            throw ArgumentError(usage());
        // Taken as it stands, even if it looks like an option: --password --kind makes "--kind"
        // the password.
        const QString value = arguments.takeFirst();
        if (option == "--password")
            parsed.password = value;
        else if (option == "--workspace" && parsed.command == "write")
            parsed.workspace = value;
        else if (option == "--kind" && parsed.command == "write" && (value == "full" || value == "share"))
            parsed.kind = value == "full" ? data::WorkspaceBackupKind::full : data::WorkspaceBackupKind::share;
        else
            throw ArgumentError(usage());
    }
    // This is what allows writeBackup to dereference the workspace path without a check.
    if (parsed.command == "write" && !parsed.workspace)
        throw ArgumentError(usage());
    return parsed;
}

// Takes the arguments by value, so they live in the coroutine across the await. The whole backup
// is encoded in memory before the output is touched, so bad input or a failed encoding leaves an
// existing file at OUT as it was.
QCoro::Task<void> writeBackup(BackupArguments arguments)
{
    const Json json = backup::decodeBackupJsonObject(backup::readPickedFileBytes(*arguments.workspace));
    const data::WorkspaceBundle bundle = backup::workspaceBundleFromJson(json, arguments.kind);
    const backup::WorkspaceBackupService service;
    auto encoding = service.encodeWorkspaceBackup(bundle, kAppVersionText, arguments.password);
    const QByteArray file = co_await std::move(encoding);
    platform::replaceFileAtomically(arguments.file, file);
}

QCoro::Task<void> readBackup(BackupArguments arguments)
{
    const QByteArray file = backup::readPickedFileBytes(arguments.file);
    const backup::WorkspaceBackupService service;
    auto opening = service.openWorkspaceBackup(file, arguments.password);
    const backup::OpenedBackup opened = co_await std::move(opening);
    const QByteArray workspace = dumpJsonUtf8(backup::workspaceBundleToJson(opened.bundle));
    // Written with an explicit length as raw UTF-8, with no conversion to the local encoding. One
    // newline follows the JSON.
    std::fwrite(workspace.constData(), 1, std::size_t(workspace.size()), stdout);
    std::fputc('\n', stdout);
}

// Turns the outcome into the exit status: 0 for success, 2 with the usage text for wrong
// arguments, 1 for any other failure. The ArgumentError handler has to come before the catch-all,
// which would otherwise take it.
QCoro::Task<int> run(QStringList commandLine)
{
    try {
        const BackupArguments arguments = parseArguments(commandLine);
        auto work = arguments.command == "write" ? writeBackup(arguments) : readBackup(arguments);
        co_await std::move(work);
        co_return 0;
    } catch (const ArgumentError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        co_return 2;
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(exporting::describeError(std::current_exception())));
        co_return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Stays at 1 unless run delivers a result, so an event loop that ends early counts as a
    // failure.
    int status = 1;
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    auto runAndQuit = [&]() -> QCoro::Task<void> {
        auto running = run(arguments);
        status = co_await std::move(running);
        QCoreApplication::exit(status);
    };
    // Started from inside the event loop, because exit has no effect before exec is running. A run
    // that finishes without suspending, such as one with wrong arguments, would otherwise leave
    // exec waiting forever.
    QTimer::singleShot(0, &app, [&] { static_cast<void>(runAndQuit()); });
    app.exec();
    return status;
}
