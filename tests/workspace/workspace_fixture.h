#pragma once

// A workspace screen state for tests: an in-memory preferences store, the text dialogs, a fake window, no
// font folders, a channel registry of its own, timers the test fires by hand and previews made at once.

#include "common/async.h"
#include "data/contact_library_storage.h"
#include "data/preset_store.h"
#include "data/saved_presets.h"
#include "data/workspace_preference_keys.h"
#include "platform/host_channels.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/method_channel.h"
#include "shell/window/window_manager.h"
#include "support/manual_timers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "workspace/control/backup_flow_controller.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/output_folder_controller.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/task_controller.h"
#include "workspace/control/workspace_restore_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/instant_preview_service.h"
#include "workspace/services/text_workspace_dialogs.h"
#include "workspace/services/workspace_screen_inputs.h"
#include "workspace/workspace_screen_state.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace dorvalink::test {

class FakeWindow : public shell::WindowManager {
public:
    void setPreventClose(bool enabled) override { preventClose = enabled; }
    void addListener(shell::WindowEventListener* listener) override { listeners.push_back(listener); }
    void removeListener(shell::WindowEventListener* listener) override { std::erase(listeners, listener); }
    QCoro::Task<void> destroyWindow() override
    {
        ++destroyCalls;
        if (onDestroy)
            onDestroy();
        if (destroyFails)
            throw std::runtime_error("window manager refused");
        co_return;
    }
    QWidget* dialogParent() const override { return nullptr; }

    void sendEvent(const QString& name)
    {
        for (shell::WindowEventListener* listener : std::vector(listeners))
            listener->onWindowEvent(name);
    }

    bool preventClose = false;
    std::vector<shell::WindowEventListener*> listeners;
    int destroyCalls = 0;
    bool destroyFails = false;
    std::function<void()> onDestroy;
};

// The state the fixture makes: the real one, over the fixture's services.
using TestWorkspaceState = workspace::WorkspaceScreenState;

// A network factory that fails the test when a manager is asked of it.
inline platform::NetworkAccessFactory unreachableNetwork()
{
    return []() -> std::unique_ptr<QNetworkAccessManager> {
        ADD_FAILURE() << "a workspace test asked for the network";
        throw std::logic_error("no network in workspace tests");
    };
}

// A store that holds an empty library and task, as after a first run without samples.
inline std::shared_ptr<platform::InMemoryPreferencesStore> emptyWorkspaceStore()
{
    return std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText({}, {})}, {data::kSamplesInitializedKey, true}});
}

// That store holding these saved recipes as well.
inline std::shared_ptr<platform::InMemoryPreferencesStore> workspaceStoreWithRecipes(
    const QList<data::WatermarkPreset>& recipes)
{
    auto store = emptyWorkspaceStore();
    runTask(store->setString(data::kPresetsKey,
                             QString::fromStdString(data::savedPresetsToJson({std::nullopt, recipes}).dump())));
    return store;
}

// A store whose library cannot be read: the start-up restore fails and the workspace stays read-only.
inline std::shared_ptr<platform::InMemoryPreferencesStore> unrestorableWorkspaceStore()
{
    return std::make_shared<platform::InMemoryPreferencesStore>(
        QMap<QString, platform::PreferenceValue>{{data::kContactLibraryKey, QStringLiteral("[1, 2]")}});
}

// An empty workspace whose stored recipes cannot be read: nothing is written over them.
inline std::shared_ptr<platform::InMemoryPreferencesStore> workspaceStoreWithUnreadableRecipes()
{
    auto store = emptyWorkspaceStore();
    runTask(store->setString(data::kPresetsKey, QStringLiteral("[")));
    return store;
}

inline data::WatermarkContact contactOf(const QString& id, const QString& text)
{
    data::WatermarkContact contact;
    contact.id = id;
    contact.name = text;
    contact.watermarkText = text;
    contact.emailGreeting = text;
    return contact;
}

struct WorkspaceFixture {
    WorkspaceFixture() : WorkspaceFixture(emptyWorkspaceStore()) {}
    // `adjust` changes the services before the state is made (other dialogs, file dialogs, folders, clocks).
    explicit WorkspaceFixture(std::shared_ptr<platform::InMemoryPreferencesStore> preferences,
                              workspace::WorkspaceScreenInputs inputs = {},
                              const std::function<void(workspace::WorkspaceServices&)>& adjust = {})
        : store(std::move(preferences)), dialogs(std::make_shared<workspace::TextWorkspaceDialogs>())
    {
        workspace::WorkspaceServices services;
        services.openPreferences = [store = store] { return store; };
        services.dialogs = dialogs;
        services.window = &window;
        services.channels = &channels;
        // What the tests change while the state lives goes through these members.
        services.freeBytes = [this](const QString& folder) { return freeBytes(folder); };
        services.stampOutput = [this](exporting::OutputStampJob job) { return stamper(std::move(job)); };
        services.stampEngine = [this] { return stampEngine; };
        // No workspace test reaches the release server: a request would fail the test.
        services.releaseStatusQuery = account::networkReleaseStatusQuery({unreachableNetwork()});
        services.timers = timers.factory();
        services.previewService = previews;
        if (adjust)
            adjust(services);
        state = std::make_unique<TestWorkspaceState>(std::move(inputs), std::move(services));
        answerFolderPanel();
    }

    // The host's folder panel: counts its openings and answers `chosenFolder` (none: cancelled). A test
    // may put a handler of its own on the channel instead.
    void answerFolderPanel()
    {
        channels.setHandler(QString::fromLatin1(platform::kFolderPickerChannel),
                            [this](platform::MethodCall) -> QCoro::Task<platform::MethodReply> {
                                ++folderPanelsOpened;
                                co_return platform::MethodReply::success(chosenFolder ? QVariant(*chosenFolder)
                                                                                      : QVariant());
                            });
    }

    // Starts the state and waits until the restore and the font scan have ended.
    void start()
    {
        state->start();
        const SharedPromise<void> restored = state->workspaceRestore().ended();
        const SharedPromise<void> scanned = state->fonts().scanEnded();
        runTask([](SharedPromise<void> a, SharedPromise<void> b) -> QCoro::Task<void> {
            co_await a;
            co_await b;
        }(restored, scanned));
    }

    // Lists `paths` (with these passwords) as files checked before, and lets the preview pause that the
    // edit arms run out, so the test's own change or trigger is what the preview loop answers next.
    void listSources(const QStringList& paths, const QMap<QString, QString>& passwords = {})
    {
        state->sourcePdfs().listChecked(paths, passwords);
        if (ManualTimer* pause = armedPreviewPause())
            pause->fire();
    }
    // Lists `paths` and shows a library contact, so the grid wants their previews. Showing the contact
    // arms the preview pause, which stays armed until the test fires it.
    void listPreviewable(const QStringList& paths)
    {
        const data::WatermarkContact shown = contactOf(QStringLiteral("shown"), QStringLiteral("CONFIDENTIAL"));
        data::ContactLibrary library = state->document().library();
        library.contacts.append(shown);
        state->task().replaceLibraryAndTask(std::move(library), state->document().taskContactIds());
        state->sourcePdfs().listChecked(paths);
        state->task().showContactInEditor(shown);
    }
    // Makes `folder` the output folder through the host's folder panel, as the user would.
    void chooseOutputFolder(const QString& folder)
    {
        const std::optional<QString> answer = std::exchange(chosenFolder, folder);
        runTask(state->outputFolderPicker().choose());
        chosenFolder = answer;
    }
    // The preview scheduler's pause while it is armed.
    ManualTimer* armedPreviewPause() const
    {
        for (ManualTimer* timer : timers.made) {
            if (timer->isActive() && timer->lastInterval == workspace::kPreviewPause)
                return timer;
        }
        return nullptr;
    }

    std::shared_ptr<platform::InMemoryPreferencesStore> store;
    std::shared_ptr<workspace::TextWorkspaceDialogs> dialogs;
    // Free space is unknown unless a test says otherwise.
    exporting::FreeBytesProbe freeBytes = [](const QString&) -> QCoro::Task<std::optional<std::int64_t>> {
        co_return std::nullopt;
    };
    exporting::OutputStamper stamper = exporting::stampOutputWithEngine;
    // The export's and the source checks' engine, with the fixed memory budget unless a test lowers it.
    engine::PdfStampEngine stampEngine;
    FakeWindow window;
    platform::ChannelRegistry channels;
    int folderPanelsOpened = 0;
    std::optional<QString> chosenFolder;
    ManualTimers timers;
    std::shared_ptr<InstantPreviewService> previews = std::make_shared<InstantPreviewService>();
    std::unique_ptr<TestWorkspaceState> state;
};

// An export held in its free-space check until it is let go: it runs meanwhile, with no dialog and no
// folder panel open. The state needs a listed PDF and a task text; a missing output folder is answered
// with a folder of the helper's own.
class HeldExport {
public:
    explicit HeldExport(WorkspaceFixture& fixture) : m_fixture(fixture), m_probe(fixture.freeBytes)
    {
        fixture.chosenFolder = m_folder.path();
        fixture.freeBytes = [gate = m_gate](const QString&) -> QCoro::Task<std::optional<std::int64_t>> {
            const SharedPromise<void> held = gate;
            co_await SharedPromise<void>(held);
            co_return std::nullopt;
        };
        m_running.emplace(fixture.state->startExport());
        EXPECT_TRUE(fixture.state->exportController().isRunning()) << "the state lacks a PDF or a task text";
    }
    HeldExport(const HeldExport&) = delete;
    HeldExport& operator=(const HeldExport&) = delete;
    ~HeldExport() { finish(); }

    // Stops the export before its run begins and waits until it has ended.
    void finish()
    {
        if (!m_running)
            return;
        m_fixture.state->exportController().requestStop();
        m_gate.resolve();
        runTask(std::move(*m_running));
        m_running.reset();
        m_fixture.freeBytes = m_probe;
    }

private:
    WorkspaceFixture& m_fixture;
    exporting::FreeBytesProbe m_probe;
    TempDir m_folder;
    SharedPromise<void> m_gate;
    std::optional<QCoro::Task<void>> m_running;
};

// A recipe save held in the store's write until it is let go (when the helper goes): the recipes are being
// saved meanwhile. The state must be started with its recipes restored.
class HeldRecipeSave {
public:
    explicit HeldRecipeSave(WorkspaceFixture& fixture) : m_fixture(fixture)
    {
        fixture.store->setWritesYield(true);
        m_running.emplace(fixture.state->recipeController().persistRecipes(
            [](const data::SavedPresets& stored) { return stored; }));
        EXPECT_TRUE(fixture.state->recipeController().isSaving());
    }
    HeldRecipeSave(const HeldRecipeSave&) = delete;
    HeldRecipeSave& operator=(const HeldRecipeSave&) = delete;
    ~HeldRecipeSave()
    {
        runTask(std::move(*m_running));
        m_fixture.store->setWritesYield(false);
    }

private:
    WorkspaceFixture& m_fixture;
    std::optional<QCoro::Task<bool>> m_running;
};

// A backup flow held in its menu until it is let go; the menu is then cancelled.
class HeldBackupFlow {
public:
    explicit HeldBackupFlow(WorkspaceFixture& fixture) : m_fixture(fixture)
    {
        fixture.dialogs->holdBackupMenu = m_gate;
        m_running.emplace(fixture.state->backupFlows().runMenu());
        EXPECT_TRUE(fixture.state->backupFlows().isRunning());
    }
    HeldBackupFlow(const HeldBackupFlow&) = delete;
    HeldBackupFlow& operator=(const HeldBackupFlow&) = delete;
    ~HeldBackupFlow()
    {
        m_gate.resolve();
        runTask(std::move(*m_running));
        m_fixture.dialogs->holdBackupMenu.reset();
    }

private:
    WorkspaceFixture& m_fixture;
    SharedPromise<void> m_gate;
    std::optional<QCoro::Task<void>> m_running;
};

// The host's folder panel for the output folder held open until the helper goes; it is then cancelled.
class HeldFolderPanel {
public:
    explicit HeldFolderPanel(WorkspaceFixture& fixture) : m_fixture(fixture)
    {
        fixture.channels.setHandler(QString::fromLatin1(platform::kFolderPickerChannel),
                                    [gate = m_gate](platform::MethodCall) -> QCoro::Task<platform::MethodReply> {
                                        const SharedPromise<void> held = gate;
                                        co_await SharedPromise<void>(held);
                                        co_return platform::MethodReply::success(QVariant());
                                    });
        m_running.emplace(fixture.state->outputFolderPicker().choose());
        EXPECT_TRUE(fixture.state->outputFolderPicker().isPickerOpen());
    }
    HeldFolderPanel(const HeldFolderPanel&) = delete;
    HeldFolderPanel& operator=(const HeldFolderPanel&) = delete;
    ~HeldFolderPanel()
    {
        m_gate.resolve();
        runTask(std::move(*m_running));
        m_fixture.answerFolderPanel();
    }

private:
    WorkspaceFixture& m_fixture;
    SharedPromise<void> m_gate;
    std::optional<QCoro::Task<void>> m_running;
};

// Lets the event loop run until `done` holds (or a generous limit passes).
inline bool settle(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 20'000);
}

// Sets the recipe up before a test acts, as a restore does: no history step, no preview run.
inline void setUpRecipe(workspace::WorkspaceScreenState& state,
                        const std::function<void(data::WatermarkSettings&)>& change)
{
    data::WatermarkSettings recipe = state.document().recipe();
    change(recipe);
    state.applySettingsToScreen(recipe);
}

} // namespace dorvalink::test
