/*
 * Exercises the preferences stores from typed reads down to the file on disk. The file store is
 * mostly checked by writing through one instance and reading through a second one on the same
 * path, so that the answer comes from the file and not from memory. Damaged files, unreadable
 * paths, failing writes and the order of background writes are provoked with real folders or a
 * replaced file writer. The shared-store and default-path tests depend on XDG_CONFIG_HOME, which a
 * scoped helper sets and restores.
 */
#include "common/async.h"
#include "common/errors.h"
#include "common/json.h"
#include "platform/atomic_file_replace.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"
#include "platform/shared_preferences.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dorvalink::platform {
namespace {

using test::runTask;

// Points XDG_CONFIG_HOME at a folder for the lifetime of the object.
class ScopedConfigHome {
public:
    // The old value is read in the initializer, before the body overwrites it. A null result means
    // that the variable was not set, which differs from set but empty, so the destructor can
    // restore either state.
    explicit ScopedConfigHome(const QString& folder) : m_saved(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    }
    ~ScopedConfigHome()
    {
        if (m_saved.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_saved);
    }

private:
    QByteArray m_saved;
};

TEST(JsonFilePreferencesStore, ValuesOfEveryKindSurviveReopening)
{
    test::TempDir dir;
    // Neither folder exists yet, so the first write also has to create them.
    const QString path = dir.filePath(QStringLiteral("config/dorvalink/preferences.json"));
    {
        JsonFilePreferencesStore store(path);
        // Quotes, a newline and non-ASCII text must all survive JSON escaping and UTF-8 encoding.
        EXPECT_TRUE(runTask(store.setString(QStringLiteral("text"), QStringLiteral("라이브러리 \"x\"\n"))));
        EXPECT_TRUE(runTask(store.setBool(QStringLiteral("flag"), true)));
        EXPECT_TRUE(runTask(store.setInt(QStringLiteral("number"), 0x1F2937)));
        EXPECT_TRUE(runTask(store.setInt(QStringLiteral("big"), -(qint64(1) << 62))));
        EXPECT_TRUE(runTask(store.setString(QStringLiteral("gone"), QStringLiteral("x"))));
        EXPECT_TRUE(runTask(store.remove(QStringLiteral("gone"))));
        // Removing a key that is not stored counts as success.
        EXPECT_TRUE(runTask(store.remove(QStringLiteral("never there"))));
    }
    JsonFilePreferencesStore reopened(path);
    EXPECT_EQ(reopened.getString(QStringLiteral("text")), QStringLiteral("라이브러리 \"x\"\n"));
    EXPECT_EQ(reopened.getBool(QStringLiteral("flag")), true);
    EXPECT_EQ(reopened.getInt(QStringLiteral("number")), 0x1F2937);
    EXPECT_EQ(reopened.getInt(QStringLiteral("big")), -(qint64(1) << 62));
    EXPECT_FALSE(reopened.containsKey(QStringLiteral("gone")));
    EXPECT_FALSE(reopened.damagedFileKeptAt().has_value());
    // Only the store file is left in the folder: no temporary siblings.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
              QStringList{QStringLiteral("preferences.json")});
    // Preferences may hold private values, so group and others get no read permission.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(PreferencesStore, ReadingAValueAsAnotherKindIsATypeError)
{
    // The text looks like a number on purpose: a stored string is not converted, and only a
    // missing key gives an empty result.
    InMemoryPreferencesStore store({{QStringLiteral("k"), PreferenceValue(QStringLiteral("12"))}});
    EXPECT_THROW(store.getInt(QStringLiteral("k")), TypeError);
    EXPECT_THROW(store.getBool(QStringLiteral("k")), TypeError);
    EXPECT_EQ(store.getInt(QStringLiteral("missing")), std::nullopt);
}

QStringList loggedLines;

// Qt takes a plain function pointer as message handler, which cannot capture anything, so the
// lines go to a list at namespace scope.
void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& line)
{
    loggedLines.append(line);
}

TEST(PreferencesStore, ASettingOfAnotherKindReadsAsNotStoredAndTheLogNamesOnlyItsKey)
{
    InMemoryPreferencesStore store({{QStringLiteral("text"), PreferenceValue(QStringLiteral("/home/someone"))},
                                    {QStringLiteral("flag"), PreferenceValue(true)},
                                    {QStringLiteral("number"), PreferenceValue(qint64(7))}});
    loggedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
    EXPECT_EQ(store.settingString(QStringLiteral("text")), QStringLiteral("/home/someone"));
    EXPECT_EQ(store.settingInt(QStringLiteral("number")), 7);
    EXPECT_EQ(store.settingString(QStringLiteral("missing")), std::nullopt);
    // Neither a matching kind nor a missing key is worth a log line; only the three mismatches
    // below are.
    EXPECT_TRUE(loggedLines.isEmpty());

    EXPECT_EQ(store.settingString(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(store.settingString(QStringLiteral("number")), std::nullopt);
    EXPECT_EQ(store.settingInt(QStringLiteral("text")), std::nullopt);
    // The handler is put back before the first ASSERT, which would leave the function on failure
    // and keep the handler installed for later tests.
    qInstallMessageHandler(previous);

    ASSERT_EQ(loggedLines.size(), 3);
    EXPECT_TRUE(loggedLines[0].contains(QStringLiteral("flag")));
    EXPECT_TRUE(loggedLines[1].contains(QStringLiteral("number")));
    EXPECT_TRUE(loggedLines[2].contains(QStringLiteral("text")));
    EXPECT_FALSE(loggedLines[1].contains(QStringLiteral("7")));
    EXPECT_FALSE(loggedLines[2].contains(QStringLiteral("someone")));
}

TEST(JsonFilePreferencesStore, DamagedFileIsKeptAsideAndNotOverwritten)
{
    // In turn: JSON cut off in the middle, a root that is not an object, a number that is not
    // whole, another format version, and 2^64 - 1, which is above the qint64 maximum of 2^63 - 1.
    // One bad value is enough to set the whole file aside.
    const QList<QByteArray> damagedContents = {
        "{\"format\":\"dorvalink-preferences\",\"version\":1,\"values\":{\"a\":\"cut sh",
        "[1,2,3]",
        "{\"format\":\"dorvalink-preferences\",\"version\":1,\"values\":{\"a\":1.5}}",
        "{\"format\":\"dorvalink-preferences\",\"version\":2,\"values\":{}}",
        "{\"format\":\"dorvalink-preferences\",\"version\":1,\"values\":{\"a\":18446744073709551615}}",
    };
    for (const QByteArray& damaged : damagedContents) {
        SCOPED_TRACE(damaged.toStdString());
        test::TempDir dir;
        const QString path = dir.writeFile(QStringLiteral("preferences.json"), damaged);
        JsonFilePreferencesStore store(path);
        ASSERT_TRUE(store.damagedFileKeptAt().has_value());
        EXPECT_EQ(test::readWholeFile(*store.damagedFileKeptAt()), damaged);
        EXPECT_FALSE(store.containsKey(QStringLiteral("a")));
        EXPECT_TRUE(runTask(store.setBool(QStringLiteral("fresh"), true)));
        // Checked again after a write, because saving the new file must not touch the copy that
        // was kept.
        EXPECT_EQ(test::readWholeFile(*store.damagedFileKeptAt()), damaged);
        EXPECT_EQ(JsonFilePreferencesStore(path).getBool(QStringLiteral("fresh")), true);
    }
}

TEST(JsonFilePreferencesStore, FailedWriteKeepsTheOldValueAndLaterWritesAreTried)
{
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("cfg"));
    const QString path = folder + QStringLiteral("/preferences.json");
    JsonFilePreferencesStore store(path);
    ASSERT_TRUE(runTask(store.setString(QStringLiteral("k"), QStringLiteral("old"))));

    // A folder in the place of the temporary sibling's folder makes the write fail for real (even as root):
    // replace the config folder by a plain file.
    ASSERT_TRUE(QFile::rename(path, dir.filePath(QStringLiteral("saved.json"))));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The parent of the store file is now itself a file, so nothing can be created below it.
    dir.writeFile(QStringLiteral("cfg"), "not a folder");
    EXPECT_FALSE(runTask(store.setString(QStringLiteral("k"), QStringLiteral("new"))));
    // The value comes from memory, as the store file has been moved away. The refused write must
    // not have changed it.
    EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("old"));

    // With the obstacle gone the same store has to recover, creating the folder again.
    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_TRUE(runTask(store.setString(QStringLiteral("k"), QStringLiteral("newer"))));
    EXPECT_EQ(JsonFilePreferencesStore(path).getString(QStringLiteral("k")), QStringLiteral("newer"));
}

// The writes of the store file: where each ran and which values it carried.
class RecordingFileWriter {
public:
    // One call of the writer, recorded even if that call then fails.
    struct Write {
        std::thread::id thread;
        QStringList keys;
    };

    // The first write waits until release() (at most 20 s); the write numbered `failing` (from 0) fails.
    JsonFilePreferencesStore::FileWriter writer(int failing)
    {
        // The number is taken and the record added under one lock, so indexes follow the order of
        // the calls. The wait happens after the lock is released; otherwise writes() would block
        // for as long as the first write is held. A failing write throws before the file is
        // touched.
        return [this, failing](const QString& path, const QByteArray& bytes) {
            int index;
            {
                std::lock_guard lock(m_mutex);
                index = int(m_writes.size());
                m_writes.push_back(Write{std::this_thread::get_id(), keysIn(bytes)});
            }
            if (index == 0)
                m_released.wait_for(std::chrono::seconds(20));
            if (index == failing)
                throw FileSystemError(QStringLiteral("disk refused the write"));
            replaceFileAtomically(path, bytes);
        };
    }

    // Call it once per object, since setting a promise a second time throws.
    void release() { m_release.set_value(); }
    std::vector<Write> writes()
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }

private:
    // Gives each entry as key=JSON value, so strings keep their quotes: a="1" but c=3.
    static QStringList keysIn(const QByteArray& bytes)
    {
        QStringList keys;
        const Json file = parseJson(bytes);
        for (const auto& [key, value] : file.at("values").items())
            keys << QString::fromStdString(key) + u'=' + QString::fromStdString(value.dump());
        return keys;
    }

    std::mutex m_mutex;
    std::vector<Write> m_writes;
    std::promise<void> m_release;
    // Initialized from m_release, which therefore has to be declared first.
    std::shared_future<void> m_released = m_release.get_future().share();
};

// Writes go to a worker one after another in the order asked; each answers for itself, and the next one
// starts from what the file holds, so a failed write's value never reaches the file.
TEST(JsonFilePreferencesStore, WritesRunOnAWorkerInOrderAndEachAnswersForItself)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    RecordingFileWriter files;
    // The second write, index 1, will fail. The recorder is declared before the store because the
    // writer keeps a pointer to it.
    JsonFilePreferencesStore store(path, files.writer(1));

    // The tasks start when they are called, not when awaited, so all four writes are requested
    // before the first one can finish.
    auto first = store.setString(QStringLiteral("a"), QStringLiteral("1"));
    auto second = store.setString(QStringLiteral("b"), QStringLiteral("2"));
    auto third = store.setInt(QStringLiteral("c"), 3);
    auto fourth = store.remove(QStringLiteral("a"));
    EXPECT_FALSE(store.containsKey(QStringLiteral("a"))) << "a value is read back only once it is written";
    // Everything is passed as a parameter and nothing is captured: parameters move into the
    // coroutine's frame and live as long as it does, while captures would stay in the lambda
    // object.
    auto answers = [](RecordingFileWriter* files, QCoro::Task<bool> first, QCoro::Task<bool> second,
                      QCoro::Task<bool> third, QCoro::Task<bool> fourth) -> QCoro::Task<std::vector<bool>> {
        // The first write is still on its worker while the event loop goes on.
        co_await yieldToEventLoop();
        files->release();
        std::vector<bool> done;
        done.push_back(co_await std::move(first));
        done.push_back(co_await std::move(second));
        done.push_back(co_await std::move(third));
        done.push_back(co_await std::move(fourth));
        co_return done;
    };
    auto all = answers(&files, std::move(first), std::move(second), std::move(third), std::move(fourth));
    EXPECT_EQ(runTask(std::move(all)), (std::vector<bool>{true, false, true, true}));

    const std::vector<RecordingFileWriter::Write> writes = files.writes();
    ASSERT_EQ(writes.size(), 4u);
    for (const auto& write : writes)
        EXPECT_NE(write.thread, std::this_thread::get_id());
    // The second write carries a and b but fails, so the third starts again from a alone and adds
    // c, without b. The fourth removes a and leaves c. Had the failed value stayed in memory, b
    // would show up in the last two.
    EXPECT_EQ(writes[0].keys, QStringList({u"a=\"1\""_qs}));
    EXPECT_EQ(writes[1].keys, QStringList({u"a=\"1\""_qs, u"b=\"2\""_qs}));
    EXPECT_EQ(writes[2].keys, QStringList({u"a=\"1\""_qs, u"c=3"_qs}));
    EXPECT_EQ(writes[3].keys, QStringList({u"c=3"_qs}));
    EXPECT_FALSE(store.containsKey(QStringLiteral("b")));
    EXPECT_EQ(JsonFilePreferencesStore(path).getInt(QStringLiteral("c")), 3);
    EXPECT_FALSE(JsonFilePreferencesStore(path).containsKey(QStringLiteral("a")));
}

TEST(JsonFilePreferencesStore, AWriteInFlightFinishesWhenTheStoreGoes)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    auto store = std::make_unique<JsonFilePreferencesStore>(path);
    auto writing = store->setBool(QStringLiteral("kept"), true);
    // The store is destroyed with the task still pending, so the write must not depend on the
    // store object being alive.
    store.reset();
    EXPECT_TRUE(runTask(std::move(writing)));
    EXPECT_EQ(JsonFilePreferencesStore(path).getBool(QStringLiteral("kept")), true);
}

TEST(JsonFilePreferencesStore, UnreadableFileMakesTheStoreRefuseWrites)
{
    test::TempDir dir;
    // A folder where the file should be cannot be read as a file, nor be replaced by one.
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    // The inner folder also shows at the end that the refused write did not clear the path.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inner")));
    JsonFilePreferencesStore store(path);
    EXPECT_TRUE(store.openProblem().has_value());
    EXPECT_FALSE(runTask(store.setBool(QStringLiteral("k"), true)));
    EXPECT_FALSE(store.containsKey(QStringLiteral("k")));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inner")).isDir());
}

TEST(JsonFilePreferencesStore, DefaultPathFollowsXdgConfigHome)
{
    test::TempDir dir;
    const ScopedConfigHome configHome(dir.path());
    EXPECT_EQ(JsonFilePreferencesStore::defaultFilePath(), dir.path() + QStringLiteral("/dorvalink/preferences.json"));
}

TEST(SharedPreferences, OneStorePerProcessOpenedAtTheConfigFolder)
{
    test::TempDir dir;
    const ScopedConfigHome configHome(dir.path());
    // Dropping the current store makes the next call open a new one, so this has to come after the
    // variable is set.
    setSharedPreferences(nullptr);
    const auto store = sharedPreferences();
    EXPECT_EQ(store, sharedPreferences());
    EXPECT_TRUE(runTask(store->setBool(QStringLiteral("k"), true)));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/dorvalink/preferences.json")));

    const auto installed = std::make_shared<InMemoryPreferencesStore>();
    setSharedPreferences(installed);
    EXPECT_EQ(sharedPreferences(), installed);
    // Leaves no store behind that a later test could pick up.
    setSharedPreferences(nullptr);
}

TEST(InMemoryPreferencesStore, InjectedFaultsRefuseWritesAndKeepValues)
{
    InMemoryPreferencesStore store;
    store.faults().failWritesTo(QStringLiteral("bad"));
    EXPECT_FALSE(runTask(store.setBool(QStringLiteral("bad"), true)));
    EXPECT_TRUE(runTask(store.setBool(QStringLiteral("good"), true)));

    // Counting starts here: the earlier write of "good" does not use up the one that is allowed.
    // After that, removals are refused just like writes.
    store.faults().stopAfterWrites(1);
    EXPECT_TRUE(runTask(store.setInt(QStringLiteral("first"), 1)));
    EXPECT_FALSE(runTask(store.setInt(QStringLiteral("second"), 2)));
    EXPECT_FALSE(runTask(store.remove(QStringLiteral("good"))));
    EXPECT_TRUE(store.containsKey(QStringLiteral("good")));

    store.faults().clear();
    EXPECT_TRUE(runTask(store.remove(QStringLiteral("good"))));
    // Only the changes that succeeded are logged, in order, with a removal recorded as a key
    // without a value. The three refused attempts leave no entry.
    const QList<PreferenceWrite> expected = {
        {QStringLiteral("good"), PreferenceValue(true)},
        {QStringLiteral("first"), PreferenceValue(qint64(1))},
        {QStringLiteral("good"), std::nullopt},
    };
    EXPECT_EQ(store.writeLog(), expected);
}

} // namespace
} // namespace dorvalink::platform
