#pragma once

// Everything the workspace screen state reaches outside itself, in one place so that tests and tools hand in
// their own: the preferences store, the font folders, the dialogs, the window, the host channels, the
// free-space probe, the clocks and timers, how each output is stamped, and the backups' file dialogs.

#include "account/release/release_fetch.h"
#include "backup/workspace_backup_service.h"
#include "engine/run/pdf_stamp_engine.h"
#include "export/free_space_check.h"
#include "export/monotonic_clock.h"
#include "export/output_folder_opener.h"
#include "export/output_stamper.h"
#include "platform/preferences_store.h"
#include "workspace/preview/preview_service.h"
#include "workspace/services/controller_timer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::platform {
class ChannelRegistry;
class FileDialogs;
}
namespace dorvalink::shell {
class WindowManager;
}

namespace dorvalink::workspace {

class WorkspaceDialogs;

struct WorkspaceServices {
    // The preferences store the start-up restore opens.
    std::function<std::shared_ptr<platform::PreferencesStore>()> openPreferences;
    // Where the start-up font scan looks.
    QStringList fontFolders;
    std::shared_ptr<WorkspaceDialogs> dialogs;
    // The window the screen lives in; none for a screen state without a window (tests, tools).
    shell::WindowManager* window = nullptr;
    // The host channels; none means the process-wide registry.
    platform::ChannelRegistry* channels = nullptr;
    // Free space of a folder's volume; empty asks the system.
    exporting::FreeBytesProbe freeBytes;
    exporting::MonotonicClock clock = exporting::steadyClock();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<QString()> temporaryFolder;
    // The file chooser and the save-location dialog of the backups; none means the process's.
    std::shared_ptr<platform::FileDialogs> fileDialogs;
    // The backups' key derivation, ids and randomness; none: the application's.
    std::optional<backup::WorkspaceBackupService> backupService;
    // The folder of the preferences file, where stored values that could not be read are kept before an
    // import overwrites them; empty means the folder of the app's preferences file.
    std::function<QString()> preferencesFolder;
    exporting::ProgramLauncher launcher = exporting::launchDetached;
    exporting::OutputStamper stampOutput = exporting::stampOutputWithEngine;
    // The stamping engine (its memory budget and client) of the export, the previews and the source checks,
    // asked at each use.
    std::function<engine::PdfStampEngine()> stampEngine = [] { return engine::PdfStampEngine(); };
    // The previews' and the page viewer's way to the engine; none means the screen's stamping engine.
    std::shared_ptr<PreviewService> previewService;
    // The export's progress tick.
    std::chrono::milliseconds exportTick{1000};
    // The release check: what is installed, how the download server is asked, and its launch and periodic
    // timers.
    std::function<account::InstalledAppInfo()> installedApp = account::loadInstalledAppInfo;
    account::ReleaseStatusQuery releaseStatusQuery = account::networkReleaseStatusQuery();
    std::chrono::milliseconds releaseLaunchDelay{5'000};
    std::chrono::milliseconds releaseCheckInterval{60'000};
    // The timers the screen's controllers are handed.
    ControllerTimerFactory timers = eventLoopTimers();

    // The application's services: the shared preferences, the system font folders, the system's temporary
    // folder. The dialogs and the window are added by whoever builds the screen.
    static WorkspaceServices forApplication();
};

} // namespace dorvalink::workspace
