/*
 * Checks that saves of the library, the active recipe, the recipe list and a whole workspace reach
 * the preferences store in a defined order, also when a write fails. The tests start several saves
 * before running any to its end, then wait for them and compare the stored texts and the write
 * log. Library and active recipe saves report failure to a callback, while recipe saves and
 * commits raise it to whoever awaits them. The last part runs a full undo, where the history may
 * move its entry only after the commit has stored the target state.
 */
#include "common/errors.h"
#include "common/json.h"
#include "data/contact_library_storage.h"
#include "data/preset_store.h"
#include "data/workspace_history_recorder.h"
#include "data/workspace_preference_keys.h"
#include "data/workspace_saves.h"
#include "data/workspace_snapshot.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace dorvalink::data {
namespace {

using platform::InMemoryPreferencesStore;
using platform::PreferenceValue;
using test::runTask;

WatermarkContact contact(const QString& id)
{
    // One string fills the id and the text fields, so two contacts are equal exactly when their
    // ids are.
    return WatermarkContact{id, id, id, id, {}, false, false};
}

ContactLibrary libraryOf(const QStringList& ids)
{
    QList<WatermarkContact> contacts;
    for (const QString& id : ids)
        contacts.append(contact(id));
    return ContactLibrary(contacts, {});
}

WatermarkPreset recipe(const QString& id, const QString& name)
{
    return WatermarkPreset{id, name, defaultWatermarkSettings()};
}

std::shared_ptr<InMemoryPreferencesStore> yieldingStore()
{
    auto store = std::make_shared<InMemoryPreferencesStore>();
    // With yielding writes, a save is still under way when the test queues the next one. Without
    // that overlap the order tests would have little to prove.
    store->setWritesYield(true);
    return store;
}

QStringList writtenKeys(const InMemoryPreferencesStore& store)
{
    QStringList keys;
    // Removals appear in the log like other writes, while refused writes do not. A failed save
    // therefore shows up as a missing key in this list.
    for (const auto& write : store.writeLog())
        keys.append(write.key);
    return keys;
}

QList<QString> failureMessages(const QList<std::exception_ptr>& failures)
{
    QList<QString> messages;
    for (const auto& failure : failures) {
        try {
            // An exception pointer gives access to its error only by throwing it again. An error
            // of another type is not caught here and fails the test.
            std::rethrow_exception(failure);
        } catch (const AppError& error) {
            messages.append(error.message());
        }
    }
    return messages;
}

TEST(WorkspaceSaves, LibrarySavesWriteInOrderAndGoOnAfterAFailure)
{
    auto store = yieldingStore();
    WorkspaceSaves saves;
    QList<std::exception_ptr> failures;
    const auto collect = [&](std::exception_ptr error) { failures.append(error); };

    // Hits the second of the three saves below, so the queue has one save before the failure and
    // one after it to show that it carries on.
    store->faults().failNthWrite(2);
    ContactLibrary library = libraryOf({QStringLiteral("a")});
    saves.queueLibrarySave(store, library, {QStringLiteral("a")}, collect);
    saves.queueLibrarySave(store, library, {QStringLiteral("a"), QStringLiteral("a")}, collect);
    library.contacts.append(contact(QStringLiteral("b")));
    // The ids b, a, b are stored as b, a: a repeat is dropped and the first appearance sets the
    // order.
    saves.queueLibrarySave(store, library, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}, collect);
    library.contacts.clear(); // the queued text was built when the save was queued
    runTask(saves.whenLibrarySaved());

    EXPECT_EQ(failureMessages(failures), QList<QString>{QStringLiteral("저장 공간을 확인해주세요.")});
    // Two keys for three saves, as the refused one left no trace in the log.
    EXPECT_EQ(writtenKeys(*store), (QStringList{kContactLibraryKey, kContactLibraryKey}));
    EXPECT_EQ(store->getString(kContactLibraryKey),
              libraryStorageText(libraryOf({QStringLiteral("a"), QStringLiteral("b")}),
                                 {QStringLiteral("b"), QStringLiteral("a")}));
}

TEST(WorkspaceSaves, ActiveRecipeSavesKeepTheirOrder)
{
    auto store = yieldingStore();
    WorkspaceSaves saves;
    const auto unexpected = [](std::exception_ptr) { ADD_FAILURE() << "save failed"; };
    saves.queueActivePresetSave(store, QStringLiteral("r1"), unexpected);
    saves.queueActivePresetSave(store, std::nullopt, unexpected);
    runTask(saves.whenActivePresetSaved());
    EXPECT_EQ(writtenKeys(*store), (QStringList{kActivePresetIdKey, kActivePresetIdKey}));
    // Saving no active recipe removes the key. Had the two saves changed places, "r1" would still
    // be stored.
    EXPECT_FALSE(store->containsKey(kActivePresetIdKey));
}

// Two recipe edits started together both reach the store: the second builds its list only after the
// first has been stored and taken by the screen.
TEST(WorkspaceSaves, OverlappingRecipeSavesLoseNoChange)
{
    auto store = yieldingStore();
    WorkspaceSaves saves;
    SavedPresets shown{std::nullopt, {recipe(QStringLiteral("r1"), QStringLiteral("Old name"))}};
    const auto take = [&](const SavedPresets& saved) { shown = saved; };

    auto rename = saves.saveRecipes(
        store,
        [&] {
            // The list is copied from the screen's state when the builder is called, not when the
            // save is requested. The second builder thus sees "New name"; had it run at once, it
            // would have copied "Old name" and its write would have undone the rename.
            SavedPresets next = shown;
            next.presets[0] = copyWatermarkPreset(next.presets[0], QStringLiteral("New name"));
            return next;
        },
        take);
    auto add = saves.saveRecipes(
        store,
        [&] {
            SavedPresets next = shown;
            next.presets.append(recipe(QStringLiteral("r2"), QStringLiteral("Second")));
            return next;
        },
        take);
    runTask(std::move(rename));
    runTask(std::move(add));

    const SavedPresets expected{std::nullopt,
                                {recipe(QStringLiteral("r1"), QStringLiteral("New name")),
                                 recipe(QStringLiteral("r2"), QStringLiteral("Second"))}};
    EXPECT_EQ(shown, expected);
    // The store is read as well as the screen's copy, since a lost update could show in either one
    // alone.
    EXPECT_EQ(PresetStore(store).readSavedPresets(), expected);
}

TEST(WorkspaceSaves, FailedRecipeSaveRaisesToItsCallerAndTheNextOneRuns)
{
    auto store = yieldingStore();
    WorkspaceSaves saves;
    store->faults().failNthWrite(1);
    int taken = 0;
    const auto build = [] { return SavedPresets{std::nullopt, {recipe(QStringLiteral("r1"), QStringLiteral("A"))}}; };
    auto first = saves.saveRecipes(store, build, [&](const SavedPresets&) { ++taken; });
    auto second = saves.saveRecipes(store, build, [&](const SavedPresets&) { ++taken; });
    // The refused save raises here and its take callback is skipped, so the screen never shows a
    // list that was not stored. The second save still runs, which brings the count to 1.
    EXPECT_THROW(runTask(std::move(first)), StateError);
    runTask(std::move(second));
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(store->containsKey(kPresetsKey));
}

// A library save queued while a commit runs was built from the workspace the commit replaces.
TEST(WorkspaceSaves, LibrarySaveQueuedDuringACommitNeverLandsWithStaleContent)
{
    for (const bool commitSucceeds : {true, false}) {
        SCOPED_TRACE(commitSucceeds ? "commit succeeds" : "commit fails");
        auto store = yieldingStore();
        WorkspaceSaves saves;
        const auto unexpected = [](std::exception_ptr) { ADD_FAILURE() << "library save failed"; };
        const ContactLibrary before = libraryOf({QStringLiteral("old")});
        // This save is ahead of the commit in the queue and makes the first write, so it counts
        // towards the number of the failing write below.
        saves.queueLibrarySave(store, before, {}, unexpected);

        WorkspaceBundle bundle;
        bundle.library = libraryOf({QStringLiteral("committed")});
        if (!commitSucceeds)
            store->faults().failNthWrite(4); // earlier save, recovery record, library, then the recipes
        bool applied = false;
        bool appliedBeforeRecipeBuild = false;
        auto commit = saves.commitWorkspace(store, bundle, [&] { applied = true; });

        const ContactLibrary editedMeanwhile = libraryOf({QStringLiteral("old"), QStringLiteral("edit")});
        // The fate of this save depends on the commit. If the commit succeeds, the save must not
        // overwrite the committed library; if it fails, the old workspace stays and this edit is a
        // valid change to it that has to be stored.
        saves.queueLibrarySave(store, editedMeanwhile, {}, unexpected);
        auto recipes = saves.saveRecipes(
            store,
            [&] {
                // Notes whether the commit's callback had already run when the recipe list was
                // built. On success it must have, or the list would come from the workspace being
                // replaced.
                appliedBeforeRecipeBuild = applied;
                return SavedPresets();
            },
            [](const SavedPresets&) {});

        if (commitSucceeds)
            runTask(std::move(commit));
        else
            EXPECT_THROW(runTask(std::move(commit)), StateError);
        // Awaited after the failed commit too, which shows that a failure does not block the saves
        // waiting behind it.
        runTask(std::move(recipes));
        runTask(saves.whenLibrarySaved());

        EXPECT_EQ(applied, commitSucceeds);
        EXPECT_EQ(appliedBeforeRecipeBuild, commitSucceeds);
        const ContactLibrary expected = commitSucceeds ? bundle.library : editedMeanwhile;
        EXPECT_EQ(store->getString(kContactLibraryKey), libraryStorageText(expected, {}));
        // The recovery record is gone either way: a successful commit clears it at the end, a
        // failed one after putting the old values back.
        EXPECT_FALSE(store->containsKey(kRestoreRecoveryKey));
    }
}

// The screen's undo, reduced to the data it moves: the target snapshot is decoded, committed, applied, and
// only then does its entry move.
struct UndoWorkspace final : WorkspaceHistoryHost {
    QStringList pdfs;
    ContactLibrary library;
    QStringList task;
    WatermarkSettings settings = defaultWatermarkSettings();
    QList<WatermarkPreset> presets;
    std::optional<QString> active;
    QMap<QString, QString> pdfPasswords;
    QString openPassword;
    bool applyingUndoRedo = false;

    WorkspaceSnapshot captureWorkspaceSnapshot() const override
    {
        return makeWorkspaceSnapshot({pdfs, library, task, settings, presets, active, pdfPasswords, openPassword});
    }
    bool isWorkspaceRestored() const override { return true; }
    bool isApplyingUndoRedo() const override { return applyingUndoRedo; }
    bool isExporting() const override { return false; }
    void historyChanged() override {}
    void applyWorkspaceSnapshot(const WorkspaceSnapshot& snapshot, const DecodedWorkspaceSnapshot& decoded) override
    {
        pdfs = decoded.sourcePdfPaths;
        library = decoded.library;
        task = decoded.taskContactIds;
        settings = decoded.settings;
        presets = decoded.presets;
        active = decoded.activeRecipeId;
        // Passwords are taken from the snapshot because the decoded form is built from the JSON
        // text, which does not carry them.
        pdfPasswords = snapshot.sourcePdfPasswords;
        openPassword = snapshot.openPasswordText;
    }
};

QCoro::Task<void> undo(UndoWorkspace& workspace, WorkspaceHistoryRecorder& recorder, WorkspaceSaves& saves,
                       std::shared_ptr<InMemoryPreferencesStore> store)
{
    // Needs at least one undo entry, as the result is dereferenced without a check. The target is
    // held by value because applying it moves the entry it was read from.
    const WorkspaceSnapshot target = *peekUndoSnapshot(recorder.history());
    workspace.applyingUndoRedo = true;
    const DecodedWorkspaceSnapshot decoded = decodeWorkspaceSnapshot(target);
    // The error is kept and raised again at the end so that the flag below is lowered on both
    // paths. A flag left set would stop the recorder from taking later changes.
    std::exception_ptr failure;
    try {
        // Applying is handed over as the callback that runs once the commit has stored everything.
        // If a write is refused, the callback does not run, and both the workspace and the history
        // stay as they were.
        co_await saves.commitWorkspace(store, historyStepBundle(decoded, std::nullopt),
                                       [&] { recorder.applyHistorySnapshot(target, decoded, false); });
    } catch (...) {
        failure = std::current_exception();
    }
    workspace.applyingUndoRedo = false;
    if (failure)
        std::rethrow_exception(failure);
}

TEST(WorkspaceSaves, UndoStoresTheRestoredWorkspaceBeforeItMovesTheEntry)
{
    auto store = std::make_shared<InMemoryPreferencesStore>();
    WorkspaceSaves saves;
    UndoWorkspace workspace;
    WorkspaceHistoryRecorder recorder(workspace);
    workspace.library = libraryOf({QStringLiteral("a")});
    workspace.task = {QStringLiteral("a")};
    workspace.presets = {recipe(QStringLiteral("r1"), QStringLiteral("One"))};
    workspace.active = QStringLiteral("r1");
    workspace.openPassword = QStringLiteral("secret");
    recorder.resetHistoryBaseline();
    const WorkspaceSnapshot start = workspace.captureWorkspaceSnapshot();

    workspace.library.contacts.append(contact(QStringLiteral("b")));
    workspace.task.append(QStringLiteral("b"));
    workspace.pdfs.append(QStringLiteral("/x.pdf"));
    workspace.openPassword = QStringLiteral("changed");
    recorder.recordHistorySnapshot();

    // The recipes are refused during the commit, so the undo fails partway. The entry must remain
    // on the undo side and the library must keep both contacts, ready for another try.
    store->faults().failWritesTo(kPresetsKey);
    EXPECT_THROW(runTask(undo(workspace, recorder, saves, store)), StateError);
    EXPECT_EQ(recorder.history().undoEntries().size(), 1);
    EXPECT_TRUE(recorder.history().redoEntries().isEmpty());
    EXPECT_EQ(workspace.library.contacts.size(), 2);

    store->faults().clear();
    runTask(undo(workspace, recorder, saves, store));
    // The snapshot comparison includes the open password, so "secret" has to be back along with
    // the PDFs, library and task.
    EXPECT_EQ(workspace.captureWorkspaceSnapshot(), start);
    EXPECT_EQ(*recorder.baseline(), start);
    EXPECT_EQ(recorder.history().redoEntries().size(), 1);
    // None of the edits above were saved to the store, so the library and recipes found there come
    // from the undo's commit.
    EXPECT_EQ(store->getString(kContactLibraryKey), libraryStorageText(workspace.library, workspace.task));
    EXPECT_EQ(PresetStore(store).readSavedPresets().presets, workspace.presets);
}

} // namespace
} // namespace dorvalink::data
