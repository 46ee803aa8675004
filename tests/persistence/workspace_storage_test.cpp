/*
 * Checks what is read from and written to the preferences store at first start, for recipes, and
 * when an imported workspace replaces the current one. A commit first writes a recovery record
 * holding the old library and recipe texts, then the new library, then the new recipes, and
 * finally removes the record. The tests break this sequence at each write and expect the old texts
 * back, either by rollback within the commit or by recovery at the next start. A record still
 * present at start is the sign that a commit did not finish, so its place in the order matters.
 */
#include "common/errors.h"
#include "common/json.h"
#include "data/contact_library_json.h"
#include "data/contact_library_storage.h"
#include "data/preset_store.h"
#include "data/sample_library.h"
#include "data/workspace_preference_keys.h"
#include "data/workspace_preferences.h"
#include "data/workspace_store.h"
#include "faulty_preferences_store.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/json_file_preferences_store.h"
#include "localization/sample_recipients.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace dorvalink::data {
namespace {

using platform::InMemoryPreferencesStore;
using platform::PreferenceValue;
using test::runTask;

template <typename Error, typename F>
QString errorMessageOf(F&& action)
{
    // Errors of another type pass through and fail the test, so a match confirms the type as well
    // as the message. When nothing is thrown, the marker text shows up in the failed comparison.
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// The three texts a commit touches.
struct StoredWorkspace {
    // An absent key is kept apart from an empty text, because putting back an absent value means
    // removing the key.
    std::optional<QString> library;
    std::optional<QString> presets;
    std::optional<QString> record;

    friend bool operator==(const StoredWorkspace&, const StoredWorkspace&) = default;
};

StoredWorkspace storedWorkspace(const platform::PreferencesStore& store)
{
    return {store.getString(kContactLibraryKey), store.getString(kPresetsKey), store.getString(kRestoreRecoveryKey)};
}

void PrintTo(const StoredWorkspace& stored, std::ostream* out)
{
    // GoogleTest finds this function through the namespace of the type and uses it to print failed
    // comparisons. "none" stands for a missing key.
    const auto show = [](const std::optional<QString>& text) { return text ? text->toStdString() : "none"; };
    *out << "{library " << show(stored.library) << ", presets " << show(stored.presets) << ", record "
         << show(stored.record) << "}";
}

WorkspaceBundle importedBundle()
{
    WorkspaceBundle bundle;
    bundle.library = ContactLibrary({WatermarkContact{QStringLiteral("c1"), QStringLiteral("Kim"),
                                                      QStringLiteral("Kim"), QStringLiteral("Kim"), {}, true, true}},
                                    {});
    // The same recipient twice, so that a commit that dropped repeats would be noticed.
    bundle.taskRecipientIds = {QStringLiteral("c1"), QStringLiteral("c1")};
    bundle.presets = {WatermarkPreset{QStringLiteral("r1"), QStringLiteral("Draft"), defaultWatermarkSettings()}};
    bundle.lastSettings = defaultWatermarkSettings();
    return bundle;
}

// These old texts differ from what the imported bundle produces, so a rollback that was left out
// or stopped halfway shows in a plain comparison.
const QString kOldLibrary = QStringLiteral("{\"book\":{\"version\":1,\"contacts\":[],\"groups\":[]},\"task\":[]}");
const QString kOldPresets = QStringLiteral("{\"version\":1,\"presets\":[]}");

// --- first run -------------------------------------------------------------------------------------------

TEST(LoadContactLibraryJson, FirstRunSeedsTheSampleLibraryInTheChosenLanguage)
{
    struct Case {
        const char* tag;
        const char16_t* groupName;
        const char* namesTag; // whose placeholder names the library carries
    };
    // The last row covers the fallback: "zh" names no script, so both the group and the names come
    // out in Korean.
    for (const Case& c : {Case{"ja", u"サンプル受信者", "ja"}, Case{"en", u"Sample recipients", "en"},
                          Case{"zh-Hant", u"範例收件人", "zh-Hant"}, Case{"zh", u"샘플 수신자", "ko"}}) {
        SCOPED_TRACE(c.tag);
        const QString tag = QString::fromLatin1(c.tag);
        auto store = std::make_shared<InMemoryPreferencesStore>();
        const QString text = runTask(loadContactLibraryJson(store, tag));

        // The caller receives the very text that was stored, so a first run and a later load give
        // the same result.
        EXPECT_EQ(store->getString(kContactLibraryKey), text);
        EXPECT_EQ(store->getBool(kSamplesInitializedKey), true);
        const Json stored = parseJson(text);
        // All three samples are already in the task, so a new user starts with recipients chosen.
        EXPECT_EQ(stored["task"], Json::parse(R"(["sample-recipient-0","sample-recipient-1","sample-recipient-2"])"));
        const ContactLibrary library = contactLibraryFromJson(stored["book"]);
        EXPECT_EQ(library, buildSampleLibrary(tag));
        // The equality above compares two results of the same builder and would hold even if both
        // were wrong. The checks from here on pin the actual content.
        ASSERT_EQ(library.groups.size(), 1);
        const ContactGroup group = library.groups.values().constFirst();
        EXPECT_EQ(group.id, QStringLiteral("sample-recipients"));
        EXPECT_EQ(group.name, QString::fromUtf16(c.groupName));
        EXPECT_FALSE(group.topLevel);
        const QStringList names = shell::sampleRecipientNames(QString::fromLatin1(c.namesTag));
        ASSERT_EQ(library.contacts.size(), 3);
        // Guards the test itself: if a language's names silently fell back to Korean, the
        // comparisons below would still agree with each other.
        if (QLatin1String(c.namesTag) != QLatin1String("ko"))
            EXPECT_NE(names, shell::sampleRecipientNames(QStringLiteral("ko")));
        for (int i = 0; i < 3; ++i) {
            const WatermarkContact& contact = library.contacts[i];
            EXPECT_EQ(contact.id, QStringLiteral("sample-recipient-%1").arg(i));
            EXPECT_EQ(contact.name, names[i]);
            EXPECT_EQ(contact.watermarkText, names[i]);
            EXPECT_EQ(contact.emailGreeting, names[i]);
            EXPECT_EQ(contact.emailAddress, QString());
            EXPECT_TRUE(contact.nameUsesWatermark && contact.greetingUsesWatermark);
        }
    }
}

TEST(LoadContactLibraryJson, UsedInstallationGetsAnEmptyLibrary)
{
    auto store = std::make_shared<InMemoryPreferencesStore>(
        QMap<QString, PreferenceValue>{{kLastPdfDirectoryKey, PreferenceValue(QStringLiteral("/home/u"))}});
    // One remembered folder is enough to count as a used installation, which then gets an empty
    // library instead of samples.
    EXPECT_TRUE(hasWorkspacePreferences(*store));
    const QString text = runTask(loadContactLibraryJson(store, QStringLiteral("en")));
    EXPECT_EQ(parseJson(text), Json::parse(R"({"book":{"version":1,"contacts":[],"groups":[]},"task":[]})"));
    // The marker is set even though no samples were added, so the question of seeding is settled
    // for later starts.
    EXPECT_EQ(store->getBool(kSamplesInitializedKey), true);
}

TEST(LoadContactLibraryJson, StoredLibraryIsReturnedUnchangedAndMarked)
{
    auto store = std::make_shared<InMemoryPreferencesStore>(
        QMap<QString, PreferenceValue>{{kContactLibraryKey, PreferenceValue(QStringLiteral("stored text"))}});
    // The text is not valid JSON and still comes back as it is: loading hands a stored library on
    // without parsing it.
    EXPECT_EQ(runTask(loadContactLibraryJson(store, QStringLiteral("ko"))), QStringLiteral("stored text"));
    EXPECT_EQ(store->getBool(kSamplesInitializedKey), true);
    // The single write is the marker; the library itself is not written again.
    EXPECT_EQ(store->writeLog().size(), 1);

    // Once marked, a load writes nothing.
    EXPECT_EQ(runTask(loadContactLibraryJson(store, QStringLiteral("ko"))), QStringLiteral("stored text"));
    EXPECT_EQ(store->writeLog().size(), 1);
}

TEST(LoadContactLibraryJson, RefusedSeedingWritesRaiseTheirMessages)
{
    struct Case {
        QString failingKey;
        const char* message;
    };
    for (const Case& c : {Case{kContactLibraryKey, "Could not save the initial watermark library."},
                          Case{kSamplesInitializedKey, "Could not save the sample initialization marker."}}) {
        auto store = std::make_shared<InMemoryPreferencesStore>();
        // Refuses one key at a time, so each of the two writes is shown to raise its own message.
        store->faults().failWritesTo(c.failingKey);
        EXPECT_EQ(errorMessageOf<StateError>([&] { runTask(loadContactLibraryJson(store, QStringLiteral("ko"))); }),
                  QString::fromLatin1(c.message));
    }
}

TEST(WorkspacePreferences, AnyWorkspaceKeyMarksAUsedInstallation)
{
    EXPECT_FALSE(hasWorkspacePreferences(InMemoryPreferencesStore()));
    const auto storeWith = [](const QString& key, const PreferenceValue& value) {
        return InMemoryPreferencesStore({{key, value}});
    };
    // The language setting alone does not count as use, so choosing a language first still leads
    // to the sample library.
    EXPECT_FALSE(hasWorkspacePreferences(storeWith(QStringLiteral("app.locale"), QStringLiteral("ko"))));
    for (QLatin1String key : kWorkspacePreferenceKeys) {
        SCOPED_TRACE(key.data());
        // The value is false for each key, whatever type the key normally holds: presence decides,
        // not content.
        EXPECT_TRUE(hasWorkspacePreferences(storeWith(key, false)));
    }
    EXPECT_EQ(readLastColorWheelRgb(storeWith(kLastColorWheelRgbKey, qint64(0xFF))), 0xFF);
    // The key is there but holds text instead of a number, and reading gives no colour rather than
    // an error.
    EXPECT_EQ(readLastColorWheelRgb(storeWith(kLastColorWheelRgbKey, QStringLiteral("#fff"))), std::nullopt);
}

// --- recipes ---------------------------------------------------------------------------------------------

TEST(PresetStore, ActiveIdIsWrittenAndRemoved)
{
    auto store = std::make_shared<InMemoryPreferencesStore>();
    PresetStore presets(store);
    runTask(presets.saveActivePresetId(QStringLiteral("r1")));
    EXPECT_EQ(presets.readActivePresetId(), QStringLiteral("r1"));
    runTask(presets.saveActivePresetId(std::nullopt));
    // Saving no id removes the key instead of storing an empty text, so reading gives nothing
    // back.
    EXPECT_FALSE(store->containsKey(kActivePresetIdKey));
    EXPECT_EQ(presets.readActivePresetId(), std::nullopt);

    store->faults().failEveryWrite();
    EXPECT_EQ(errorMessageOf<StateError>([&] { runTask(presets.saveActivePresetId(QStringLiteral("r2"))); }),
              QStringLiteral("선택한 레시피를 저장하지 못했습니다."));
    EXPECT_EQ(errorMessageOf<StateError>([&] { runTask(presets.savePresets(SavedPresets())); }),
              QStringLiteral("프리셋을 저장하지 못했습니다."));
}

TEST(PresetStore, ReadsWhatItSavesAndRefusesDamagedData)
{
    auto store = std::make_shared<InMemoryPreferencesStore>();
    PresetStore presets(store);
    // A store without the key reads as the default value and is not an error; damaged content
    // below is.
    EXPECT_EQ(presets.readSavedPresets(), SavedPresets());
    const SavedPresets saved{defaultWatermarkSettings(), importedBundle().presets};
    runTask(presets.savePresets(saved));
    EXPECT_EQ(presets.readSavedPresets(), saved);

    // Three kinds of damage follow: text that is cut off, valid JSON of the wrong shape, and a
    // version that is not supported. The first and last are format errors, the middle one a type
    // error.
    runTask(store->setString(kPresetsKey, QStringLiteral("{\"version\":1,")));
    EXPECT_THROW(presets.readSavedPresets(), FormatError);
    runTask(store->setString(kPresetsKey, QStringLiteral("[]")));
    EXPECT_THROW(presets.readSavedPresets(), TypeError);
    runTask(store->setString(kPresetsKey, QStringLiteral("{\"version\":2,\"presets\":[]}")));
    EXPECT_EQ(errorMessageOf<FormatError>([&] { presets.readSavedPresets(); }),
              QStringLiteral("지원하지 않는 프리셋 저장 버전입니다."));
}

// --- commit ----------------------------------------------------------------------------------------------

QString commitFailure(const std::shared_ptr<platform::PreferencesStore>& store)
{
    // Takes the base interface so that both the in-memory store and the faulty wrapper fit. A
    // commit that unexpectedly succeeds yields the "<no error>" text.
    return errorMessageOf<StateError>([&] { runTask(WorkspaceStore(store).commitImportedWorkspace(importedBundle())); });
}

TEST(CommitImportedWorkspace, StoresBothTextsAndLeavesNoRecord)
{
    auto store = std::make_shared<InMemoryPreferencesStore>(QMap<QString, PreferenceValue>{
        {kContactLibraryKey, PreferenceValue(kOldLibrary)}, {kPresetsKey, PreferenceValue(kOldPresets)}});
    const WorkspaceBundle bundle = importedBundle();
    runTask(WorkspaceStore(store).commitImportedWorkspace(bundle));

    const StoredWorkspace stored = storedWorkspace(*store);
    EXPECT_EQ(stored.library, libraryStorageText(bundle.library, bundle.taskRecipientIds)); // task repeats kept
    EXPECT_EQ(PresetStore(store).readSavedPresets(), (SavedPresets{bundle.lastSettings, bundle.presets}));
    EXPECT_EQ(stored.record, std::nullopt);
    // The record held the old texts while the commit ran.
    EXPECT_EQ(parseJson(std::get<QString>(*store->writeLog().constFirst().value)),
              (Json{{"version", 1}, {"contact", kOldLibrary.toStdString()}, {"presets", kOldPresets.toStdString()}}));
}

// A refused write at each step leaves the workspace as it was, without a record.
TEST(CommitImportedWorkspace, RefusedWriteAtEveryStepPutsTheOldValuesBack)
{
    struct Case {
        int failingWrite; // 1 record, 2 library, 3 recipes, 4 clean-up of the record
        const char* message;
    };
    // Writes 2 and 3 share a message, as both store imported data. In case 4 both new texts are
    // already stored, yet a record that cannot be removed still turns the commit back: left in
    // place, it would undo the import at the next start.
    const QList<Case> cases = {
        {1, "안전 복구 기록을 저장하지 못했습니다."},
        {2, "가져온 작업 자료를 저장하지 못했습니다."},
        {3, "가져온 작업 자료를 저장하지 못했습니다."},
        {4, "가져오기 복구 기록을 정리하지 못했습니다."},
    };
    // Without earlier recipes the rollback has to remove the key again, which is a different path
    // from writing an old text back.
    for (const bool presetsExisted : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "write " << c.failingWrite << ", presets existed " << presetsExisted);
            QMap<QString, PreferenceValue> initial{{kContactLibraryKey, PreferenceValue(kOldLibrary)}};
            if (presetsExisted)
                initial.insert(kPresetsKey, PreferenceValue(kOldPresets));
            auto store = std::make_shared<InMemoryPreferencesStore>(initial);
            const StoredWorkspace before = storedWorkspace(*store);
            // Just this one write fails. The rollback's own writes come later in the count and go
            // through.
            store->faults().failNthWrite(c.failingWrite);
            EXPECT_EQ(commitFailure(store), QString::fromUtf8(c.message));
            EXPECT_EQ(storedWorkspace(*store), before);
        }
    }
}

TEST(CommitImportedWorkspace, ReadBackMismatchPutsTheOldValuesBack)
{
    auto memory = std::make_shared<InMemoryPreferencesStore>(
        QMap<QString, PreferenceValue>{{kContactLibraryKey, PreferenceValue(kOldLibrary)}});
    auto store = std::make_shared<test::FaultyPreferencesStore>(memory);
    // The write is accepted but other text is kept, so no error comes from the store. The commit
    // notices when it reads the value back and compares.
    store->garbleWritesTo(kPresetsKey);
    EXPECT_EQ(commitFailure(store), QStringLiteral("가져온 작업 자료 저장을 확인하지 못했습니다."));
    // Read from the store underneath the wrapper, to see what is really kept there.
    EXPECT_EQ(storedWorkspace(*memory), (StoredWorkspace{kOldLibrary, std::nullopt, std::nullopt}));
}

TEST(CommitImportedWorkspace, FailedRollbackRaisesItsOwnErrorAndKeepsTheRecord)
{
    auto store = std::make_shared<InMemoryPreferencesStore>(
        QMap<QString, PreferenceValue>{{kContactLibraryKey, PreferenceValue(kOldLibrary)}});
    // Refuses the library key for good, so the commit's write fails and so does the attempt to put
    // the old text back. The message is then about the restore, not the import.
    store->faults().failWritesTo(kContactLibraryKey);
    EXPECT_EQ(commitFailure(store), QStringLiteral("contact_library_v1 값을 복구하지 못했습니다."));
    // The record must outlive a failed rollback, since it holds the old values that the recovery
    // below needs.
    EXPECT_TRUE(store->containsKey(kRestoreRecoveryKey));

    store->faults().clear();
    EXPECT_TRUE(runTask(WorkspaceStore(store).recoverInterruptedImport()));
    EXPECT_EQ(storedWorkspace(*store), (StoredWorkspace{kOldLibrary, std::nullopt, std::nullopt}));
}

// --- recovery at start -----------------------------------------------------------------------------------

// The process ends after `writesDone` writes of a commit; the next start puts the old workspace back.
void expectInterruptedCommitIsUndoneAtNextStart(
    const std::function<std::shared_ptr<platform::PreferencesStore>()>& openStore)
{
    const WorkspaceBundle bundle = importedBundle();
    // With 0 writes there is no record and nothing to recover. With 1, 2 or 3 the record is
    // present and recovery acts; with 4 it has been removed again and the commit stands.
    for (int writesDone = 0; writesDone <= 4; ++writesDone) {
        SCOPED_TRACE(testing::Message() << writesDone << " writes done");
        auto underlying = openStore();
        // The in-memory variant hands out the same store in each round, so what the round before
        // left must be cleared first.
        runTask(underlying->setString(kContactLibraryKey, kOldLibrary));
        runTask(underlying->remove(kPresetsKey));
        runTask(underlying->remove(kRestoreRecoveryKey));
        const StoredWorkspace old = storedWorkspace(*underlying);

        auto dying = std::make_shared<test::FaultyPreferencesStore>(underlying);
        // Later writes fail too, including those of the rollback, just as a process that has ended
        // can no longer tidy up.
        dying->faults().stopAfterWrites(writesDone);
        const bool committed = [&] {
            try {
                runTask(WorkspaceStore(dying).commitImportedWorkspace(bundle));
                return true;
            } catch (const StateError&) {
                // Which of the commit's errors arrives does not matter; the state left in the
                // store is what counts.
                return false;
            }
        }();
        // Both handles are released before reopening, so the restart sees what was stored and not
        // an object still in use.
        underlying.reset();
        dying.reset();

        auto restarted = openStore();
        const bool recovered = runTask(WorkspaceStore(restarted).recoverInterruptedImport());
        // Recovery reports true when it found a record and acted on it, so 0 writes and a finished
        // commit both give false.
        EXPECT_EQ(recovered, writesDone >= 1 && !committed);
        if (committed) {
            EXPECT_EQ(storedWorkspace(*restarted).library, libraryStorageText(bundle.library, bundle.taskRecipientIds));
            EXPECT_EQ(storedWorkspace(*restarted).record, std::nullopt);
        } else {
            EXPECT_EQ(storedWorkspace(*restarted), old);
        }
    }
}

TEST(RecoverInterruptedImport, InterruptionAfterEveryWriteIsUndoneInMemory)
{
    auto memory = std::make_shared<InMemoryPreferencesStore>();
    // The shared object plays the part of the storage that survives the restart.
    expectInterruptedCommitIsUndoneAtNextStart([&] { return memory; });
}

TEST(RecoverInterruptedImport, InterruptionAfterEveryWriteIsUndoneInAReopenedFile)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    // Each call builds a new store on the same path, so the values must have reached the file to
    // be found again.
    expectInterruptedCommitIsUndoneAtNextStart(
        [&] { return std::make_shared<platform::JsonFilePreferencesStore>(path); });
}

TEST(RecoverInterruptedImport, RecordVersionAndMemberChecks)
{
    struct Case {
        const char* record;
        const char* formatError; // none: the record reads
    };
    // The version must be a number equal to 1: 1.0 passes, while the text "1", 2 or a missing
    // version is refused.
    const QList<Case> cases = {
        {R"({"version":2,"contact":"x","presets":null})", "지원하지 않는 복구 기록입니다."},
        {R"({"contact":"x","presets":null})", "지원하지 않는 복구 기록입니다."},
        {R"({"version":"1","contact":"x","presets":null})", "지원하지 않는 복구 기록입니다."},
        {R"({"version":1.0,"contact":"x","presets":null})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto store = std::make_shared<InMemoryPreferencesStore>(QMap<QString, PreferenceValue>{
            {kRestoreRecoveryKey, PreferenceValue(QString::fromUtf8(c.record))},
            {kPresetsKey, PreferenceValue(QStringLiteral("new presets"))}});
        if (c.formatError) {
            EXPECT_EQ(errorMessageOf<FormatError>([&] { runTask(WorkspaceStore(store).recoverInterruptedImport()); }),
                      QString::fromUtf8(c.formatError));
            // A refused record stays where it is and nothing is written, so the old values it may
            // hold are not lost.
            EXPECT_TRUE(store->containsKey(kRestoreRecoveryKey));
            EXPECT_TRUE(store->writeLog().isEmpty());
        } else {
            EXPECT_TRUE(runTask(WorkspaceStore(store).recoverInterruptedImport()));
            // The null member means that the key did not exist before, so "new presets" is
            // removed, while "x" is written back as the library.
            EXPECT_EQ(storedWorkspace(*store), (StoredWorkspace{QStringLiteral("x"), std::nullopt, std::nullopt}));
        }
    }

    // A wrongly typed member changes nothing, also when the member before it was fine.
    auto store = std::make_shared<InMemoryPreferencesStore>(QMap<QString, PreferenceValue>{
        {kRestoreRecoveryKey, PreferenceValue(QStringLiteral(R"({"version":1,"contact":"x","presets":5})"))}});
    // Both members are checked before the first write. Writing "x" and then stopping at the 5
    // would leave a mix of old and new data.
    EXPECT_THROW(runTask(WorkspaceStore(store).recoverInterruptedImport()), TypeError);
    EXPECT_TRUE(store->writeLog().isEmpty());

    // Without a record there is nothing to recover, and the call returns false.
    EXPECT_FALSE(runTask(WorkspaceStore(std::make_shared<InMemoryPreferencesStore>()).recoverInterruptedImport()));
}

TEST(RestorePreference, RemovingAMissingKeyWritesNothing)
{
    auto store = std::make_shared<InMemoryPreferencesStore>();
    store->faults().failEveryWrite();
    // Every write is set to fail, so returning without an error proves that none was attempted.
    runTask(WorkspaceStore(store).restorePreference(kPresetsKey, std::nullopt));
    const WorkspaceStore workspace(store);
    // Restoring a text does need a write, and the message names the key that could not be put
    // back.
    EXPECT_EQ(errorMessageOf<StateError>([&] { runTask(workspace.restorePreference(kPresetsKey, QStringLiteral("x"))); }),
              QStringLiteral("workspace_presets_v1 값을 복구하지 못했습니다."));
}

} // namespace
} // namespace dorvalink::data
