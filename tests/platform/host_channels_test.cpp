// The host's handlers of both channels, called through the registry as the app calls them: the folder
// picker with scripted dialogs and an in-memory store, the completion sound with recorded outputs.
#include "platform/host_channel_handlers.h"
#include "platform/host_channels.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/output_directory_bookmark.h"
#include "shell/kit/completion_sound.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvalink;
using namespace dorvalink::platform;
using dorvalink::test::runTask;
using dorvalink::test::ScriptedFileDialogs;
using dorvalink::test::TempDir;

namespace {

// Calls the folder-picker and completion-sound handlers through a channel registry and checks
// their replies and side effects. The fixture installs the handlers with a window, scripted
// dialogs, an in-memory store and a factory of recorded outputs, and keeps hold of each. A test
// can thus prepare an answer or a fault, make a call, and read what was shown, stored or played. A
// chosen folder goes through the store to a later restore call, while the outputs write to one
// shared log. The last test uses real audio output instead.
const QString kBookmarkKey = QString::fromLatin1(kOutputDirectoryBookmarkKey);

// Reads the chime from the Qt resources. If it cannot be opened, the test is marked as failed but
// goes on with whatever bytes come back.
QByteArray bundledChime()
{
    QFile file(QStringLiteral(":/assets/audio/vessa_dorvalink.wav"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Outputs that write what happens to them into one shared log.
struct SoundLog {
    QStringList events;
    // When false, start() reports failure but is still logged, so an attempt shows up in the
    // events.
    bool outputsStart = true;
    // Raised before use as an id, so the first output is 1. Clearing the events does not reset it.
    int made = 0;
};

// Logs only explicit calls. Destroying an output leaves no entry, so each "stop" in the log means
// that stop() was called.
class RecordedOutput final : public SoundOutput {
public:
    RecordedOutput(std::shared_ptr<SoundLog> log, int id) : m_log(std::move(log)), m_id(id) {}
    bool start() override
    {
        m_log->events << QStringLiteral("start %1").arg(m_id);
        return m_log->outputsStart;
    }
    void stop() override { m_log->events << QStringLiteral("stop %1").arg(m_id); }

private:
    std::shared_ptr<SoundLog> m_log;
    int m_id;
};

// GoogleTest builds a new fixture for each test, so the log, the store and the output ids start
// afresh.
struct HostChannels : ::testing::Test {
    ChannelRegistry registry;
    // The handlers get only the plain pointer. Ownership stays here, so a test can reset it to
    // play a window that has closed.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<InMemoryPreferencesStore> store = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<SoundLog> sounds = std::make_shared<SoundLog>();
    TempDir dir;

    void SetUp() override
    {
        // The factory captures its own shared pointer, not the fixture, so the log lives as long
        // as the factory does.
        auto log = sounds;
        installHostChannelHandlers({window.get(), dialogs, store,
                                    [log](PcmSound) { return std::make_unique<RecordedOutput>(log, ++log->made); }},
                                   registry);
    }

    // Runs the delivery to its end before returning, so calls in a test never overlap and the log
    // order is the call order.
    MethodReply call(const char* channel, const QString& method, QVariant arguments = {})
    {
        return runTask(registry.deliver(QString::fromLatin1(channel), {method, std::move(arguments)}));
    }
    MethodReply pickFolder(QVariant arguments = {})
    {
        return call(kFolderPickerChannel, QStringLiteral("chooseDirectory"), std::move(arguments));
    }
    // Gives only the value of the reply. An invalid QVariant means that no folder was restored.
    QVariant restoredFolder()
    {
        return call(kFolderPickerChannel, QStringLiteral("restoreOutputDirectory")).value();
    }
    // Makes the folder with any missing parents, so "out/first" works in an empty directory.
    QString folder(const QString& name) const
    {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name);
    }
};

void expectError(const MethodReply& reply, const QString& code, const QString& message)
{
    EXPECT_EQ(reply.kind(), MethodReply::Kind::error);
    EXPECT_EQ(reply.code(), code);
    EXPECT_EQ(reply.message(), message);
    EXPECT_FALSE(reply.details().isValid());
}

} // namespace

TEST_F(HostChannels, EveryCallAfterTheWindowIsGoneAnswersWindowUnavailable)
{
    window.reset();
    const std::pair<const char*, const char*> calls[] = {
        {kFolderPickerChannel, "choosePdfFiles"}, {kFolderPickerChannel, "restoreOutputDirectory"},
        {kFolderPickerChannel, "chooseDirectory"}, {kFolderPickerChannel, "noSuchMethod"},
        {kCompletionSoundChannel, "play"},         {kCompletionSoundChannel, "stop"}};
    for (const auto& [channel, method] : calls) {
        SCOPED_TRACE(method);
        // The unknown method gets the same error, so the window is checked before the method name.
        // The chime goes along with each call, which gives "play" valid bytes and leaves the
        // window as its only reason to fail.
        expectError(call(channel, QString::fromLatin1(method), QVariant(bundledChime())),
                    QStringLiteral("WINDOW_UNAVAILABLE"), QStringLiteral("Window unavailable"));
    }
    EXPECT_TRUE(dialogs->requests().isEmpty());
    EXPECT_TRUE(sounds->events.isEmpty());
}

TEST_F(HostChannels, ThePdfChooserTakesTitleAndFolderFromItsMapAndAnswersPdfFilesOnly)
{
    const QString readable = folder("sources");
    const QString closed = folder("closed");
    // Takes away all permission bits, so the folder exists but can be neither listed nor entered.
    ASSERT_TRUE(QFile::setPermissions(closed, {}));
    const QString missing = dir.filePath("gone");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QVariantMap both{{"title", "PDF 추가"}, {"initialDirectory", readable}};

    // Each part of the map falls back on its own. A title that is no text gives the default title,
    // and a folder that is no text gives an empty start. An existing folder without access is
    // replaced by the documents folder, while a missing one is passed on unchanged.
    const struct {
        const char* name;
        QVariant arguments;
        QString title;
        QString startDirectory;
    } cases[] = {
        {"title and folder", both, "PDF 추가", readable},
        {"a numeric title counts as absent", QVariantMap{{"title", 42}}, "Select PDF files", ""},
        {"not a map", QVariant(QStringLiteral("PDF 추가")), "Select PDF files", ""},
        {"a folder without read or execute bits", QVariantMap{{"initialDirectory", closed}}, "Select PDF files",
         documents},
        {"a folder that does not exist", QVariantMap{{"initialDirectory", missing}}, "Select PDF files", missing},
        {"a folder that is not a text", QVariantMap{{"initialDirectory", 7}}, "Select PDF files", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->answer({"/in/a.pdf", "/in/notes.txt", "/in/B.PDF"});
        const MethodReply reply = call(kFolderPickerChannel, QStringLiteral("choosePdfFiles"), c.arguments);
        EXPECT_EQ(reply.value(), QVariant(QVariantList{"/in/a.pdf", "/in/B.PDF"}));
        // Requests pile up over the cases, so the last one belongs to this call.
        const FileDialogRequest& shown = dialogs->requests().last();
        EXPECT_EQ(shown.kind, FileDialogKind::openFiles);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.startDirectory, c.startDirectory);
    }

    dialogs->cancel();
    const MethodReply cancelled = call(kFolderPickerChannel, QStringLiteral("choosePdfFiles"), both);
    EXPECT_EQ(cancelled.kind(), MethodReply::Kind::success);
    EXPECT_EQ(cancelled.value(), QVariant(QVariantList{})); // a list, never none
    // Gives the owner access again, so that the folder can be listed when the temporary directory
    // is cleaned up. The EXPECT checks above do not leave the test, so a failed one does not skip
    // this.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(HostChannels, TheChosenOutputFolderIsRememberedAndACancelKeepsIt)
{
    EXPECT_FALSE(restoredFolder().isValid()); // first start: nothing stored

    const QString first = folder("out/first");
    dialogs->answer({first});
    EXPECT_EQ(pickFolder(QVariantMap{{"title", "폴더 선택"}, {"initialDirectory", ""}}).value(), QVariant(first));
    EXPECT_EQ(dialogs->requests().last().title, QStringLiteral("폴더 선택"));
    EXPECT_EQ(dialogs->requests().last().startDirectory, QString()); // empty: the dialog's own choice

    dialogs->cancel();
    // With no title in the map the default is used, and the folder goes to the dialog although
    // nothing was created there.
    const MethodReply cancelled = pickFolder(QVariantMap{{"initialDirectory", "/not/checked"}});
    EXPECT_EQ(cancelled.kind(), MethodReply::Kind::success);
    EXPECT_FALSE(cancelled.value().isValid());
    EXPECT_EQ(dialogs->requests().last().title, QStringLiteral("Select output folder"));
    EXPECT_EQ(dialogs->requests().last().startDirectory, QStringLiteral("/not/checked"));
    // The cancel succeeded with no value and wrote nothing over the first choice.
    EXPECT_EQ(restoredFolder(), QVariant(first));

    const QString second = folder("out/second");
    dialogs->answer({second});
    pickFolder();
    EXPECT_EQ(restoredFolder(), QVariant(second));
}

TEST_F(HostChannels, OnlyAnAbsolutePathOfAnExistingFolderIsRestored)
{
    const QString kept = folder("kept");
    const QString removed = folder("removed");
    ASSERT_TRUE(QDir(removed).removeRecursively());
    const QString file = dir.writeFile("a-file", "x");
    // The stored value must be a text, an absolute path and a folder that exists at the time of
    // the restore. The relative "kept" fails although a folder of that name exists in the
    // temporary directory.
    const struct {
        const char* name;
        PreferenceValue stored;
        QVariant restored;
    } cases[] = {
        {"an existing folder", kept, kept},
        {"a folder that was removed", removed, {}},
        {"a regular file", file, {}},
        {"a relative path", QStringLiteral("kept"), {}},
        {"a value of another kind", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes to the store directly, past the picker, so that values a folder choice would not
        // produce can be tried as well.
        ASSERT_TRUE(runTask(store->setValue(kBookmarkKey, c.stored)));
        EXPECT_EQ(restoredFolder(), c.restored);
    }
}

TEST_F(HostChannels, AFolderThatCannotBeRememberedIsStillAnsweredButNeverRestoredInPlaceOfIt)
{
    const QString older = folder("older");
    // Puts an older folder in the store first; without it, the empty restore below would prove
    // nothing.
    dialogs->answer({older});
    pickFolder();

    const QString newer = folder("newer");
    store->faults().failNthWrite(1); // the bookmark write fails; forgetting the older one works
    dialogs->answer({newer});
    EXPECT_EQ(pickFolder().value(), QVariant(newer));
    // Restoring the older folder would bring back a choice that the user has since replaced, so
    // nothing is restored at all.
    EXPECT_FALSE(restoredFolder().isValid());

    store->faults().clear();
    store->faults().failEveryWrite();
    OutputDirectoryBookmark bookmark(store);
    // Asks the bookmark itself, since the picker's reply is the chosen folder whether or not it
    // could be stored. A failed write comes back as false.
    EXPECT_FALSE(runTask(bookmark.save(older)));
}

TEST_F(HostChannels, ANewSoundStopsTheOneBeforeAndEveryFailureIsReported)
{
    const QByteArray chime = bundledChime();
    const auto sound = [&](const QString& method, QVariant arguments = {}) {
        return call(kCompletionSoundChannel, method, std::move(arguments));
    };

    EXPECT_EQ(sound("stop").kind(), MethodReply::Kind::success); // nothing plays
    EXPECT_EQ(sound("play", chime).kind(), MethodReply::Kind::success);
    EXPECT_EQ(sound("play", chime).kind(), MethodReply::Kind::success);
    // Output 1 is stopped before output 2 starts, so two sounds do not overlap.
    EXPECT_EQ(sounds->events, QStringList({"start 1", "stop 1", "start 2"}));

    sounds->events.clear();
    // A RIFF header with no chunks after it: the size field, 4 in little-endian order, covers just
    // "WAVE". The length 12 is given because the zero bytes would otherwise end the string early.
    const MethodReply unreadable = sound("play", QByteArray("RIFF\x04\0\0\0WAVE", 12));
    expectError(unreadable, "AUDIO_PLAY_FAILED", "The WAV file has no format chunk");
    EXPECT_EQ(sounds->events, QStringList({"stop 2"})); // the old sound was stopped, nothing new made

    sounds->events.clear();
    sounds->outputsStart = false; // no audio device
    expectError(sound("play", chime), "AUDIO_PLAY_FAILED", "Could not play completion sound");
    EXPECT_EQ(sound("stop").kind(), MethodReply::Kind::success);
    // Output 2 is stopped a second time, because the unreadable file put no new output in its
    // place. Output 3 gets a stop although its start failed. An output must therefore accept
    // stop() when it is not playing.
    EXPECT_EQ(sounds->events, QStringList({"stop 2", "start 3", "stop 3"}));

    // An argument of the wrong type is answered like an unknown method, not with
    // AUDIO_PLAY_FAILED.
    EXPECT_EQ(sound("play", QStringLiteral("not bytes")).kind(), MethodReply::Kind::notImplemented);
    EXPECT_EQ(sound("pause").kind(), MethodReply::Kind::notImplemented);
    EXPECT_EQ(call(kFolderPickerChannel, "pickSomething").kind(), MethodReply::Kind::notImplemented);
}

TEST_F(HostChannels, TheAppsCompletionSoundSwallowsEveryFailureOfTheHost)
{
    // Bound to the fixture's registry, so the app's own function reaches the handlers installed in
    // SetUp.
    const MethodChannel channel(QString::fromLatin1(kCompletionSoundChannel), &registry);
    const auto play = [&] {
        runTask(shell::playCompletionSound(std::make_shared<shell::CompletionSound>(), channel));
    };
    sounds->outputsStart = false;
    EXPECT_NO_THROW(play());
    // Stands in for the loader of the sound's bytes, so the host gets data that it cannot read as
    // WAV.
    const auto noChime = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("not a wav file"); };
    EXPECT_NO_THROW(runTask(shell::playCompletionSound(std::make_shared<shell::CompletionSound>(), channel, noChime)));
    window.reset();
    EXPECT_NO_THROW(play());
    // Of the three plays only the first gets as far as an output. The second has no readable
    // sound, and the third finds the window gone.
    EXPECT_EQ(sounds->events, QStringList({"start 1", "stop 1"}));
}

// The real audio output, on whatever this machine has: it plays, or says that it could not.
TEST(CompletionSoundOnThisMachine, PlaysOrReportsThatItCouldNot)
{
    ChannelRegistry registry;
    QWidget window;
    installHostChannelHandlers({&window, std::make_shared<ScriptedFileDialogs>(),
                                std::make_shared<InMemoryPreferencesStore>(), {}},
                               registry);
    const MethodReply reply =
        runTask(registry.deliver(QString::fromLatin1(kCompletionSoundChannel), {"play", QVariant(bundledChime())}));
    // Both outcomes pass, so the test also holds on a machine without a sound device. Any other
    // error text fails it, such as one about the format of the bundled file.
    if (reply.kind() == MethodReply::Kind::error)
        EXPECT_EQ(reply.message(), QStringLiteral("Could not play completion sound"));
    else
        EXPECT_EQ(reply.kind(), MethodReply::Kind::success);
    // Stopping succeeds whether or not the sound ever started.
    const MethodReply stopped = runTask(registry.deliver(QString::fromLatin1(kCompletionSoundChannel), {"stop", {}}));
    EXPECT_EQ(stopped.kind(), MethodReply::Kind::success);
}
