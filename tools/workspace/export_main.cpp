// An export from the command line through the export runner, without a screen: every text of the texts
// file stamped on every source into a batch folder under the output folder, with the same checks, progress
// and summary as the export button. A refused run writes nothing, not even the output folder. Prints a
// progress line on standard error and the summary at the end; exits 0 only when every planned output was
// written. Ctrl+C stops the run like the dialog's Stop button.

#include "export_arguments.h"

#include "common/errors.h"
#include "engine/fonts/font_bytes_cache.h"
#include "engine/fonts/font_coverage_cache.h"
#include "engine/fonts/system_font_scan.h"
#include "export/export_progress_notifier.h"
#include "export/export_refusal.h"
#include "export/export_runner.h"
#include "export/output_folder_opener.h"
#include "localization/korean_translation.h"
#include "platform/host_channel_handlers.h"
#include "platform/page_memory_reuse.h"
#include "shell/kit/app_theme.h"
#include "shell/window/main_window.h"
#include "workspace/services/text_workspace_dialogs.h"
#include "workspace/services/widget_workspace_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace dorvalink;

namespace {

// Set by the signal handler and read by the stop timer in runExport. The handler touches nothing
// else, because a signal can arrive in the middle of library code that must not be entered again.
std::atomic<bool> interrupted{false};

void onInterrupt(int)
{
    interrupted = true;
}

// Lines end at \n and a \r is dropped, so files with Windows line ends read the same. A line of
// nothing but spaces is skipped, while spaces around other texts are kept, and so are duplicates.
QStringList readTexts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read the texts file, path = '%1'").arg(path));
    QStringList texts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).remove(QLatin1Char('\r'));
        if (!text.trimmed().isEmpty())
            texts.append(text);
    }
    return texts;
}

// Resident memory of the process now and at its peak, in MiB, from /proc/self/status.
std::pair<double, double> residentMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Both figures stay 0 if the status file cannot be opened.
    double now = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            // For a line such as "VmRSS:   20480 kB", simplified leaves single spaces, field 1 is
            // 20480, and dividing by 1024 gives 20.0 MiB.
            const auto kib = [&line] { return line.simplified().split(' ').value(1).toDouble() / 1024.0; };
            if (line.startsWith("VmRSS:"))
                now = kib();
            else if (line.startsWith("VmHWM:"))
                peak = kib();
        }
    }
    return {now, peak};
}

// Tells every snapshot on standard error: one line rewritten in place on a terminal, one line each
// otherwise; keeps the last one for the summary.
class ProgressPrinter {
public:
    // On a terminal the line is left open: \r goes back to its start and the escape sequence
    // clears it, so a shorter text leaves no tail of a longer one.
    void print(const QString& line)
    {
        if (m_terminal)
            std::fprintf(stderr, "\r\033[K%s", qPrintable(line));
        else
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    // Adds the newline that print leaves out on a terminal; elsewhere print has already ended the
    // line.
    void endLine()
    {
        if (m_terminal)
            std::fprintf(stderr, "\n");
    }

private:
    // Standard error is tested, not standard output, because progress goes there; when it is
    // redirected the lines carry no escape sequences.
    bool m_terminal = isatty(fileno(stderr)) != 0;
};

// The real dialogs over a window, with every snapshot also printed and kept.
class PrintingWidgetDialogs : public workspace::WidgetWorkspaceDialogs {
public:
    // Keeps references, so the printer and the last snapshot must outlive this object; main
    // declares both before it and releases it first.
    PrintingWidgetDialogs(QWidget* window, ProgressPrinter& printer,
                          std::optional<exporting::ExportProgressSnapshot>& last)
        : WidgetWorkspaceDialogs(window), m_printer(printer), m_last(last)
    {
    }

    // Prints the text and completes at once, so a refused run ends without waiting for a click.
    QCoro::Task<void> showMessage(QString text) override
    {
        m_printer.print(text);
        m_printer.endLine();
        co_return;
    }

    workspace::ExportProgressDialogHandle showExportProgress(workspace::ExportProgressDialogInputs inputs) override
    {
        // Connected before `inputs` is moved into the base class call, while the notifier can
        // still be reached through it. The lambda uses `this`, so the dialogs object has to live
        // as long as snapshots are published; main holds it until the event loop has ended.
        QObject::connect(inputs.snapshots.get(), &exporting::ExportProgressNotifier::published,
                         [this](const exporting::ExportProgressSnapshot& snapshot) {
                             m_last = snapshot;
                             m_printer.print(workspace::describeProgressSnapshot(snapshot));
                         });
        return WidgetWorkspaceDialogs::showExportProgress(std::move(inputs));
    }

private:
    ProgressPrinter& m_printer;
    std::optional<exporting::ExportProgressSnapshot>& m_last;
};

// Puts the command line into the form the runner takes. Each text becomes a contact of its own
// with the id text-1, text-2 and so on, so equal texts remain separate entries; the text also
// serves as name and greeting.
exporting::ExportRequest requestOf(const tools::ExportArguments& arguments, const QStringList& texts)
{
    exporting::ExportRequest request;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        data::WatermarkContact contact;
        contact.id = QStringLiteral("text-%1").arg(i + 1);
        contact.name = texts[i];
        contact.watermarkText = texts[i];
        contact.emailGreeting = texts[i];
        request.texts.append(contact);
    }
    for (const QString& source : arguments.sources) {
        // The same absolute path goes into the source list and is the key for the password, so the
        // two match for a relative argument too. The one password given is used for each source.
        const QString path = QFileInfo(source).absoluteFilePath();
        request.sourcePdfs.append(path);
        if (arguments.options.sourcePassword)
            request.sourcePasswords.insert(path, *arguments.options.sourcePassword);
    }
    request.recipe = arguments.options.recipe;
    request.openPassword = arguments.options.openPassword;
    request.outputFolder = QFileInfo(arguments.outputFolder).absoluteFilePath();
    return request;
}

// The output folder need not exist yet (the run makes it with its batch folder), so its free space is that
// of the nearest folder above it that does.
exporting::FreeBytesProbe nearestFolderFreeBytes()
{
    return [system = exporting::systemFreeBytesProbe()](const QString& folder) {
        // Climbs until a folder exists: for /data/jobs/may with only /data present it goes to
        // /data/jobs, then to /data. The root test ends the loop where no parent is left.
        QFileInfo existing(folder);
        while (!existing.isDir() && !existing.isRoot())
            existing.setFile(existing.absolutePath());
        return system(existing.absoluteFilePath());
    };
}

// Collects what the runner needs besides the request, with new font caches for this run. `recipe`
// is a reference, so the caller must keep it alive until this task is done; runExport awaits the
// task before it moves the request away.
QCoro::Task<exporting::ExportRunEnvironment> environmentFor(const data::WatermarkSettings& recipe)
{
    exporting::ExportRunEnvironment environment;
    environment.freeBytes = nearestFolderFreeBytes();
    environment.temporaryFolder = QDir::tempPath();
    QCoro::Task<QList<engine::SystemFontEntry>> scanning =
        engine::scanSystemFonts(engine::systemFontFolders(), recipe.fontPath, recipe.fontFamily);
    environment.fontSources.fontChoices = co_await std::move(scanning);
    environment.fontSources.coverageCache = std::make_shared<engine::FontCoverageCache>();
    environment.fontSources.bytesCache = std::make_shared<engine::FontBytesCache>();
    environment.fontSources.translateForState = [](const QString& text) { return shell::translateForState(text); };
    co_return environment;
}

// The run's refusal before anything is written, or none.
QCoro::Task<std::optional<exporting::ExportRefusal>> refusalOf(exporting::ExportRequest request, QString temporaryFolder,
                                                               exporting::FreeBytesProbe freeBytes)
{
    // Checks on the request come first, and free space is looked up only if they pass. The output
    // folder can be dereferenced below because requestOf sets it.
    if (std::optional<exporting::ExportRefusal> refusal = exporting::firstExportRefusal(request))
        co_return refusal;
    QCoro::Task<std::optional<exporting::ExportRefusal>> checking =
        exporting::checkExportFreeSpace(*request.outputFolder, std::move(temporaryFolder), std::move(freeBytes));
    co_return co_await std::move(checking);
}

// Takes one export from request to exit code: build the request and environment, check for a
// refusal, start the runner, show progress, wait for the run and the dialog to end, print the
// summary. Parameters come by value because the coroutine goes on after the call that started it
// has returned. `last` is a function since the final snapshot exists only after the run.
QCoro::Task<int> runExport(std::shared_ptr<workspace::WorkspaceDialogs> dialogs, tools::ExportArguments arguments,
                           QStringList texts, std::function<std::optional<exporting::ExportProgressSnapshot>()> last)
{
    exporting::ExportRequest request = requestOf(arguments, texts);
    QCoro::Task<exporting::ExportRunEnvironment> preparing = environmentFor(request.recipe);
    exporting::ExportRunEnvironment environment = co_await std::move(preparing);
    QCoro::Task<std::optional<exporting::ExportRefusal>> checking =
        refusalOf(request, environment.temporaryFolder, environment.freeBytes);
    const std::optional<exporting::ExportRefusal> refusal = co_await std::move(checking);
    // Has to come before the runner is built: no run has been started yet, so returning here
    // leaves no output behind.
    if (refusal) {
        QCoro::Task<void> shown = dialogs->showMessage(shell::translateForState(refusal->message));
        co_await std::move(shown);
        std::fprintf(stderr, "No export ran.\n");
        co_return 1;
    }

    // Shared, because the stop timer below asks this same object to stop while the runner is
    // working with it.
    const auto run = std::make_shared<exporting::ExportRun>();
    // `request` and `environment` are moved away here, so nothing after this line may read them;
    // the refusal check above got copies for that reason.
    const exporting::ExportRunner runner(std::move(request), run, std::move(environment), {});
    const std::shared_ptr<exporting::ExportProgressNotifier> snapshots = runner.snapshots();
    workspace::ExportProgressDialogInputs dialogInputs;
    dialogInputs.snapshots = snapshots;
    dialogInputs.onStop = runner.stopButtonHandler();
    dialogInputs.openFolder = [](QString folderPath) { return exporting::openOutputFolder(std::move(folderPath)); };
    const workspace::ExportProgressDialogHandle dialog = dialogs->showExportProgress(std::move(dialogInputs));

    // Brings Ctrl+C from the signal handler into the event loop, where Qt objects may be used.
    // With a 50 ms interval a stop is noticed within about that time, as long as the loop turns.
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [run, noteStop = runner.stopNoticeHandler()] {
        // Reads and clears the flag in one step, so one Ctrl+C gives one stop request and an
        // interrupt that arrives later is seen at the next tick.
        if (!interrupted.exchange(false))
            return;
        // What the dialog's Stop button does.
        run->requestStop();
        noteStop();
    });
    stopWatch.start(50);

    QCoro::Task<void> running = runner.run();
    co_await std::move(running);
    stopWatch.stop();
    // Like a user who closes the finished run's dialog at once.
    if (dialog.close)
        dialog.close();
    // Waits until the dialog reports that it is closed and disposes the notifier after that; the
    // other order would take the notifier away from a dialog that is still open.
    SharedPromise<void> closed = dialog.closed;
    co_await closed;
    snapshots->dispose();

    // Asked for only now, so that it is the last snapshot of the finished run.
    const std::optional<exporting::ExportProgressSnapshot> summary = last();
    if (!summary) {
        std::fprintf(stderr, "No export ran.\n");
        co_return 1;
    }
    std::printf("%s\n", qPrintable(exporting::exportPhaseText(summary->phase)));
    if (summary->status)
        std::printf("%s\n", qPrintable(*summary->status));
    std::printf("saved %d of %d, failed %d, in %s\n", summary->saved, summary->planned, summary->failed,
                qPrintable(summary->outputFolderPath.value_or(QStringLiteral("(no folder)"))));
    for (const QString& failure : summary->failures)
        std::printf("  %s\n", qPrintable(failure));
    // Both have to hold: 9 saved of 10 planned exits with 1, whatever the phase says.
    const bool everyOutput = summary->phase == exporting::ExportPhase::success && summary->saved == summary->planned;
    co_return everyOutput ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepPageBuffersForReuse();
    // Searches the raw argv because the answer is needed before QApplication exists: Qt chooses
    // its platform while constructing it, and the full parse below works from app.arguments().
    const bool wantsDialog = [&] {
        for (int i = 1; i < argc; ++i) {
            if (qstrcmp(argv[i], "--dialog") == 0)
                return true;
        }
        return false;
    }();
    // Without a dialog no screen is needed; a platform already set in the environment is kept.
    if (!wantsDialog && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    tools::ExportArguments arguments;
    QStringList texts;
    try {
        arguments = tools::parseExportArguments(app.arguments().mid(1));
        texts = readTexts(arguments.textsFile);
    } catch (const AppError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        // 2 stands for an error caught before the run, 1 for a run that was refused or left
        // incomplete.
        return 2;
    }
    // Installed after parsing, so until then Ctrl+C ends the process in the usual way. From here
    // on it only sets the flag.
    std::signal(SIGINT, onInterrupt);
    // Read before the window and the export exist, so what they add shows up in the later figures.
    const auto memoryBefore = residentMemoryMiB();

    ProgressPrinter printer;
    std::optional<exporting::ExportProgressSnapshot> lastShown;
    std::unique_ptr<shell::MainWindow> window;
    std::shared_ptr<workspace::WorkspaceDialogs> dialogs;
    std::shared_ptr<workspace::TextWorkspaceDialogs> textDialogs;
    if (arguments.dialog) {
        shell::installAppTheme();
        window = std::make_unique<shell::MainWindow>();
        window->showAtStartSize();
        platform::HostServices host;
        host.mainWindow = window.get();
        platform::installHostChannelHandlers(host);
        dialogs = std::make_shared<PrintingWidgetDialogs>(window.get(), printer, lastShown);
    } else {
        // The concrete pointer is kept next to the interface pointer to the same object, because
        // `last` reads lastProgressSnapshot from it.
        textDialogs = std::make_shared<workspace::TextWorkspaceDialogs>([&printer](const QString& line) { printer.print(line); });
        textDialogs->keepEverySnapshot = false;
        dialogs = textDialogs;
    }
    // Without a dialog the snapshot comes from the text dialogs; with one it is what
    // PrintingWidgetDialogs stored in lastShown. The result is empty if no snapshot came.
    const auto last = [&]() -> std::optional<exporting::ExportProgressSnapshot> {
        if (textDialogs && textDialogs->lastProgressSnapshot)
            return textDialogs->lastProgressSnapshot;
        return lastShown;
    };

    // Stays 1 if runExport throws, since the catch block below only prints the error.
    int exitCode = 1;
    // Starts the export from inside the event loop, because exit has no effect on a loop that is
    // not running yet.
    QTimer::singleShot(0, [&] {
        // All data comes in as parameters, which the coroutine frame keeps; captures would be gone
        // with the temporary lambda after the first suspension.
        [](std::shared_ptr<workspace::WorkspaceDialogs> dialogs, tools::ExportArguments arguments, QStringList texts,
           std::function<std::optional<exporting::ExportProgressSnapshot>()> last, int* exitCode) -> QCoro::Task<void> {
            try {
                QCoro::Task<int> running = runExport(std::move(dialogs), std::move(arguments), std::move(texts), std::move(last));
                *exitCode = co_await std::move(running);
            } catch (...) {
                std::fprintf(stderr, "%s\n", qPrintable(errorTextForm(std::current_exception())));
            }
            QCoreApplication::exit(*exitCode);
        }(dialogs, arguments, texts, last, &exitCode);
    });
    app.exec();
    printer.endLine();
    // The dialogs hold a plain pointer to the window, so they go first, and the window has to go
    // while QApplication still exists. Doing this before the memory reading keeps what they free
    // out of the "after" figure.
    dialogs.reset();
    textDialogs.reset();
    window.reset();

    if (arguments.memory) {
        // Comes before the reading, so that pages given back here no longer count as resident.
        platform::releaseFreedPageMemory();
        // The second figure is the peak over the whole life of the process, not of the export
        // alone.
        const auto after = residentMemoryMiB();
        std::printf("resident memory: before %.1f MiB, peak %.1f MiB, after %.1f MiB\n", memoryBefore.first,
                    after.second, after.first);
    }
    return exitCode;
}
