// The help video dialog and the introduction after installation.
#include "common/video_hosts.h"
#include "localization/inline_texts.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/help/onboarding_video_dialog.h"
#include "shell/help/tutorial_flags.h"
#include "shell/help/tutorial_host.h"
#include "support/routed_network_access.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"
#include "support/widget_helpers.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// Encodes a plain picture of the given size as a real PNG, since the dialog has to decode what the
// server sends. The buffer writes straight into bytes and must be open before save() can use it.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(OnboardingVideoDialog, ShowsTheEntryFollowsTheLanguageAndKeepsTheAddressWhenTheVideoCannotOpen)
{
    shell::LocaleController locale;
    // Installed before the dialog is made, so that the dialog finds this controller and follows
    // its changes.
    shell::ScopedSettingsService<shell::LocaleController> scope(&locale);
    const shell::HelpVideoEntry korean = shell::defaultOnboardingEntry(QStringLiteral("ko"));
    ScriptedHttpServer server;
    // Only the thumbnail's path is answered. The routed network sends requests to this server
    // whatever their host, so the path is enough; the guide gets no scripted answer, and the
    // dialog keeps the built-in entry.
    server.setHandler("GET", korean.thumbnail.path(), [](const RecordedRequest&) {
        return ScriptedReply::text(200, "image/png", pngOf(QSize(1920, 1080)));
    });
    shell::HelpVideoCatalog catalog(networkAccessRoutedTo(server.baseUrl()));
    QList<QUrl> opened;
    // The opener reports failure, which is the case in which the dialog has to show the address as
    // text.
    bool opens = false;
    // Records the address first and then reports the result. It refers to two locals of the test,
    // so the dialog has to be closed before they go out of scope.
    shell::HelpUrlOpener opener = [&](QUrl url) -> QCoro::Task<bool> {
        opened.append(url);
        co_return opens;
    };
    QWidget window;
    window.resize(900, 700);
    window.show();
    bool closed = false;
    // Shows the dialog without blocking the test. The coroutine starts at once and goes on after
    // its task object is dropped. It takes parameters instead of captures because the lambda is a
    // temporary that is gone when the coroutine resumes, while parameters live in its frame;
    // closed is a reference to the test's own variable.
    [](QWidget* parent, shell::HelpVideoCatalog* catalog, shell::HelpUrlOpener opener, bool& closed) -> QCoro::Task<void> {
        QCoro::Task<void> shown = shell::showHelpVideoDialog(parent, catalog, opener);
        co_await std::move(shown);
        closed = true;
    }(&window, &catalog, opener, closed);

    auto* view = waitForShown<shell::OnboardingVideoView>(QStringLiteral("tutorial-dialog"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->entry(), korean);
    auto* picture = view->findChild<shell::HelpVideoPicture*>();
    // Download and decoding are asynchronous. The source is 1920 pixels wide, so the limit of 880
    // below can only hold if the picture was reduced.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->image().isNull(); }));
    EXPECT_LE(picture->image().width(), 880) << "decoded small, not at full size";
    EXPECT_EQ(waitForShown<QPushButton>(QStringLiteral("tutorial-watch"))->text(), QStringLiteral("영상 보기"));

    // A language change reaches the open dialog.
    locale.setLocale(QLocale(QLocale::English));
    EXPECT_EQ(view->entry().title, shell::defaultOnboardingEntry(QStringLiteral("en")).title);
    EXPECT_EQ(waitForShown<QPushButton>(QStringLiteral("tutorial-close"))->text(), QStringLiteral("Close"));

    // Found with findChild, which also returns hidden widgets: the label exists from the start and
    // appears only once opening has failed.
    auto* address = view->findChild<QLabel*>(QStringLiteral("tutorial-url"));
    waitForShown<QPushButton>(QStringLiteral("tutorial-watch"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return address->isVisible(); }));
    // Exactly one address, and it is the one of the English entry, so the button uses the entry
    // now shown and not the one the dialog opened with.
    EXPECT_EQ(opened, QList<QUrl>{view->entry().url});
    EXPECT_EQ(address->text(), view->entry().url.toString());
    EXPECT_TRUE(view->isVisible()) << "the dialog stays open";

    waitForShown<QPushButton>(QStringLiteral("tutorial-close"))->click();
    // Set only after the awaited dialog task has ended. Waiting for it also lets the coroutine
    // finish while the window and the catalog still exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }));
}

TEST(TutorialHost, ShowsTheIntroductionOncePerInstallation)
{
    ScriptedHttpServer offline; // every request gets 404: the built-in entry shows
    for (const bool dismissedBefore : {false, true}) {
        SCOPED_TRACE(dismissedBefore ? "dismissed before" : "new installation");
        auto store = std::make_shared<platform::InMemoryPreferencesStore>();
        if (dismissedBefore)
            runTask(store->setBool(QString(shell::kTutorialDismissedKey), true));
        QWidget window;
        window.resize(900, 700);
        // The window is the host's parent, so each round deletes the host with its window, and the
        // final check below depends on that.
        auto* host = new shell::TutorialHost(new QLabel(QStringLiteral("root")), store,
                                             [](QUrl) -> QCoro::Task<bool> { co_return true; },
                                             networkAccessRoutedTo(offline.baseUrl()), &window);
        // Connected before show(), because a dismissed introduction may be reported as done
        // without anything for the user to close.
        QSignalSpy done(host, &shell::TutorialHost::onboardingDone);
        window.show();
        if (!dismissedBefore) {
            ASSERT_NE(waitForShown(QStringLiteral("tutorial-dialog")), nullptr);
            // Showing the dialog does not count as seen. The flag changes only after closing, so a
            // program that ends while the dialog is open shows it again.
            EXPECT_TRUE(shell::isOnboardingPending(*store));
            waitForShown<QPushButton>(QStringLiteral("tutorial-close"))->click();
        }
        // wait() notices only signals that arrive while it runs. If the signal came earlier,
        // wait() returns false and the count accepts it.
        ASSERT_TRUE(done.wait(10'000) || done.count() == 1);
        EXPECT_FALSE(shell::isOnboardingPending(*store));
        EXPECT_EQ(shell::installedHelpVideoCatalog(), &host->catalog()) << "the menu's help reuses it";
    }
    // The catalog belongs to the host, so the installed pointer has to be cleared when the host
    // goes; otherwise the help menu would be left with a pointer to a deleted object.
    EXPECT_EQ(shell::installedHelpVideoCatalog(), nullptr);
}
