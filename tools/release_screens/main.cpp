// Screenshots of the app information dialog in the five UI languages: idle as this system shows it, checking
// (a Windows installation whose query is held), and after a check that found broken release documents.
// Run it through tools/release_screens.sh (Xvfb); usage: release_screens <output folder>
#include "account/release/update_info_dialog.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/route_stack.h"
#include "../screen_shots.h"

#include <QPushButton>
#include <QWidget>

using namespace dorvalink;
using namespace dorvalink::account;

namespace {

// Shows the dialog once per platform over a release check whose query waits on a promise held by
// shootLanguage. That makes the checking state last as long as the picture needs; resolving the
// promise then moves the same dialog on to the error. The promise is shared by both rounds, so the
// Linux one, which leaves it unresolved, has to come first.
QCoro::Task<UpdateStatus> heldAnswer(SharedPromise<UpdateStatus> answer)
{
    const UpdateStatus status = co_await answer;
    co_return status;
}

// The installed data is this build's own, with platform and architecture replaced, so a Linux
// machine can show the Windows dialog. The query's lambda copies the promise, and resolving the
// caller's copy answers it.
std::shared_ptr<ReleaseCheckService> serviceFor(InstalledPlatform platform, SharedPromise<UpdateStatus> answer)
{
    InstalledAppInfo installed = loadInstalledAppInfo();
    installed.platform = platform;
    installed.architecture = ReleaseArch::x64;
    return ReleaseCheckService::create(
        std::make_shared<platform::InMemoryPreferencesStore>(), installed,
        [answer](InstalledAppInfo) { return heldAnswer(answer); }, [] { return QDateTime::currentDateTimeUtc(); });
}

QCoro::Task<bool> shootLanguage(QString tag, QDir out)
{
    shell::LocaleController locale;
    locale.setLocale(QLocale(tag));
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    QWidget window;
    window.resize(720, 520);
    window.move(0, 0);
    window.show();
    bool saved = true;

    const auto shoot = [&](const char* scene) {
        return tools::grab(window, out.filePath(QStringLiteral("release-%1-%2.png").arg(QLatin1String(scene), tag)));
    };

    SharedPromise<UpdateStatus> answer;
    for (const InstalledPlatform platform : {InstalledPlatform::linux, InstalledPlatform::windows}) {
        QCoro::Task<void> showing = showUpdateInfoDialog(&window, serviceFor(platform, answer), [] {});
        co_await tools::pause(400);
        QWidget* route = shell::RouteStack::instance().current();
        // Without an open dialog there is nothing to shoot or close, so the language counts as
        // failed.
        if (!route)
            co_return false;
        if (platform == InstalledPlatform::linux) {
            saved &= shoot("idle");
        } else {
            // The click starts the query, which stays pending until the promise is resolved below;
            // "checking" must be shot in between.
            route->findChild<QPushButton*>(QStringLiteral("update-check-button"))->click();
            co_await tools::pause(300);
            saved &= shoot("checking");
            answer.resolve(UpdateStatus::metadataError);
            co_await tools::pause(300);
            saved &= shoot("metadata-error");
        }
        shell::closeDialog(route->findChild<QWidget*>(QStringLiteral("update-info-dialog")));
        // Waits until the dialog's task has ended, so the next round does not open over a closing
        // dialog.
        co_await std::move(showing);
    }
    co_return saved;
}

} // namespace

// Returns 0 only if the pictures of all the languages were saved.
int main(int argc, char** argv)
{
    return tools::shootInEachLanguage(argc, argv, "release_screens", shootLanguage);
}
