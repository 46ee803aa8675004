// The history controller on its own, over a small workspace of values and a store in memory: the undo
// key of the emptied quick input, and a step that reaches the workspace only once it is stored.
#include "data/contact_library_storage.h"
#include "data/workspace_preference_keys.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"
#include "workspace/control/workspace_history_controller.h"

#include <QSignalSpy>
#include <Qt>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// The workspace the controller records and puts back: a library and a task, nothing else.
struct FakeWorkspace {
    FakeWorkspace()
    {
        // Writes suspend instead of finishing at once, so a step is still under way when
        // applyUndoRedo hands control back, and a test can look at the library in between.
        store->setWritesYield(true);
        workspace::WorkspaceHistoryInputs inputs;
        // The callbacks that capture this need the fixture to stay at one address. The declared
        // destructor and the unique_ptr member already rule out moving and copying it.
        inputs.captureSnapshot = [this] {
            return data::makeWorkspaceSnapshot(
                {pdfs, library, taskIds, settings, presets, activeRecipeId, passwords, openPassword});
        };
        // Just the library and the task go back. The other snapshot parts are left as they are,
        // because no test here changes them.
        inputs.applySnapshot = [this](const data::WorkspaceSnapshot&, const data::DecodedWorkspaceSnapshot& decoded) {
            library = decoded.library;
            taskIds = decoded.taskContactIds;
            // What the store held when the step reached the workspace.
            storedWhenApplied = store->values().value(data::kContactLibraryKey);
        };
        // The return type is spelled out because a plain lambda would return a copy, and a
        // reference bound to that temporary would dangle.
        inputs.library = [this]() -> const data::ContactLibrary& { return library; };
        inputs.taskContactIds = [this]() -> const QStringList& { return taskIds; };
        inputs.activeRecipeId = [this] { return activeRecipeId; };
        inputs.lastUsedSettings = [] { return std::optional<data::WatermarkSettings>(); };
        inputs.store = [this] { return store; };
        inputs.isLibraryRestored = [] { return true; };
        inputs.areRecipesRestored = [] { return true; };
        inputs.isExporting = [] { return false; };
        inputs.isQuitting = [] { return false; };
        inputs.isRecipeStoreReadable = [] { return true; };
        inputs.isSavingRecipes = [] { return false; };
        // Read through this at each call, so a test can flip the flag between two key presses.
        inputs.quickInputJustCommitted = [this] { return quickInputJustCommitted; };
        inputs.commitPendingEdits = [] { return true; };
        inputs.stepApplied = [this] { ++stepsApplied; };
        // The text is a by-value parameter, so the coroutine frame owns it for as long as the
        // coroutine lives.
        inputs.showMessage = [this](QString text) -> QCoro::Task<void> {
            messages.append(text);
            co_return;
        };
        inputs.describeError = [](std::exception_ptr) { return QStringLiteral("failed"); };
        // A started task is parked here rather than awaited. Its end comes when the test calls
        // finishDetached.
        inputs.runDetached = [this](QCoro::Task<void> task) { detached.push_back(std::move(task)); };
        inputs.isAlive = [] { return true; };
        // Built once all callbacks are set. The baseline is then the empty workspace, so adding
        // Anna counts as exactly one undo entry.
        history = std::make_unique<workspace::WorkspaceHistoryController>(std::move(inputs));
        history->resetBaseline();
    }

    // Saves still queued finish, so none is cut off.
    ~FakeWorkspace() { runTask(history->whenAllSaved()); }

    // Adds Anna to the library and the task, records it and waits for its save.
    void addAnna()
    {
        data::WatermarkContact anna;
        anna.id = QStringLiteral("a");
        anna.name = anna.watermarkText = anna.emailGreeting = QStringLiteral("Anna");
        library = data::ContactLibrary({anna}, {});
        taskIds = {QStringLiteral("a")};
        history->recordAndSaveLibrary();
        // With Anna's save finished, the store holds a library of one. An empty library found
        // there later must come from the undo itself.
        runTask(history->whenLibrarySaved());
    }
    // Runs the parked tasks in the order they were started. The list is cleared because a task
    // that was moved from must not be awaited again.
    void finishDetached()
    {
        for (QCoro::Task<void>& task : detached)
            runTask(std::move(task));
        detached.clear();
    }

    std::shared_ptr<platform::InMemoryPreferencesStore> store = std::make_shared<platform::InMemoryPreferencesStore>();
    QStringList pdfs;
    data::ContactLibrary library;
    QStringList taskIds;
    data::WatermarkSettings settings = data::defaultWatermarkSettings();
    QList<data::WatermarkPreset> presets;
    std::optional<QString> activeRecipeId;
    QMap<QString, QString> passwords;
    QString openPassword;
    bool quickInputJustCommitted = false;
    // Empty until applySnapshot runs, so a value here also shows that the step arrived.
    std::optional<platform::PreferenceValue> storedWhenApplied;
    int stepsApplied = 0;
    QStringList messages;
    std::vector<QCoro::Task<void>> detached;
    // Declared last, so it is destroyed first, while the members its callbacks reach still exist.
    std::unique_ptr<workspace::WorkspaceHistoryController> history;
};

// Both focus flags are set, since the quick input is itself an editable text. It then depends on
// quickInputJustCommitted who gets the key.
workspace::UndoRedoKeyContext controlZInQuickInput()
{
    workspace::UndoRedoKeyContext context;
    context.key = Qt::Key_Z;
    context.control = true;
    context.focusInEditableText = true;
    context.focusInQuickInput = true;
    return context;
}

} // namespace

TEST(WorkspaceHistoryController, ControlZInTheQuickInputUndoesOnlyRightAfterAnAdd)
{
    FakeWorkspace workspace;
    workspace.addAnna();
    ASSERT_EQ(workspace.history->history().undoEntries().size(), 1);

    EXPECT_FALSE(workspace.history->handleUndoRedoKey(controlZInQuickInput())) << "the field keeps its own undo";
    EXPECT_TRUE(workspace.detached.empty());

    workspace.quickInputJustCommitted = true;
    // True means the key was taken, not that the undo is done: the step sits in detached and
    // changes the library in finishDetached.
    EXPECT_TRUE(workspace.history->handleUndoRedoKey(controlZInQuickInput()));
    workspace.finishDetached();
    EXPECT_TRUE(workspace.library.contacts.isEmpty());
    EXPECT_TRUE(workspace.history->history().undoEntries().isEmpty());
    // The entry moves from one list to the other: 1 undo and 0 redo become 0 undo and 1 redo.
    EXPECT_EQ(workspace.history->history().redoEntries().size(), 1);
    EXPECT_EQ(workspace.stepsApplied, 1);
    EXPECT_TRUE(workspace.messages.isEmpty());
}

TEST(WorkspaceHistoryController, AStepReachesTheWorkspaceOnlyOnceStored)
{
    FakeWorkspace workspace;
    workspace.addAnna();
    QSignalSpy running(workspace.history.get(), &workspace::WorkspaceHistoryController::undoRedoRunningChanged);

    // False asks for undo, true for redo. The task runs up to its first suspension before it is
    // returned, so the checks below see a step halfway through.
    QCoro::Task<void> step = workspace.history->applyUndoRedo(false);
    EXPECT_TRUE(workspace.history->isApplyingUndoRedo());
    EXPECT_FALSE(workspace.history->canApplyStep(false)) << "one step at a time";
    EXPECT_EQ(workspace.library.contacts.size(), 1) << "not before the store has it";
    runTask(std::move(step));

    ASSERT_TRUE(workspace.storedWhenApplied.has_value());
    EXPECT_TRUE(data::decodeLibraryStorageText(std::get<QString>(*workspace.storedWhenApplied)).library.contacts.isEmpty());
    EXPECT_FALSE(workspace.history->isApplyingUndoRedo());
    // One signal as the step starts and one as it ends. The spy was attached after addAnna, so
    // nothing earlier is counted.
    EXPECT_EQ(running.count(), 2);
    EXPECT_TRUE(workspace.history->canApplyStep(true));
}
