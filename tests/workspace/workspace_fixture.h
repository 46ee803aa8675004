#pragma once

// A workspace screen state for tests: an in-memory preferences store, the text dialogs, a fake window, no
// font folders, a channel registry of its own, timers the test fires by hand and previews made at once.

#include "common/async.h"
#include "data/contact_library_storage.h"
#include "data/preset_store.h"
#include "data/saved_presets.h"
#include "data/workspace_preference_keys.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/method_channel.h"
#include "shell/window/window_manager.h"
#include "support/manual_timers.h"
#include "support/run_task.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/instant_preview_service.h"
#include "workspace/services/text_workspace_dialogs.h"
#include "workspace/workspace_screen_state.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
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

// A state whose feature operations a test can watch or replace.
class TestWorkspaceState : public workspace::WorkspaceScreenState {
public:
    using WorkspaceScreenState::WorkspaceScreenState;

    // Counted; the task row editor's own commit runs unless a test replaces it.
    void commitEditorText(bool releaseFocus) override
    {
        ++commitEditorCalls;
        if (onCommitEditor)
            onCommitEditor(releaseFocus);
        else
            WorkspaceScreenState::commitEditorText(releaseFocus);
    }
    bool flushLibraryPanelEdits() override
    {
        return fakeLibraryPanel ? libraryPanelFlushes : WorkspaceScreenState::flushLibraryPanelEdits();
    }
    void refreshContactEditor() override
    {
        ++contactEditorRefreshes;
        if (!fakeLibraryPanel)
            WorkspaceScreenState::refreshContactEditor();
    }
    // Counted; scripted by `chosenFolder` unless a test asks for the real folder choice.
    QCoro::Task<void> chooseOutputFolder() override
    {
        ++folderChoices;
        if (!fakeFolderChoice) {
            QCoro::Task<void> choosing = WorkspaceScreenState::chooseOutputFolder();
            co_await std::move(choosing);
            co_return;
        }
        if (chosenFolder)
            outputDirectory = *chosenFolder;
    }
    // A scripted answer stands in for the name prompt and the save; without one the real operation runs.
    QCoro::Task<bool> saveAsNewRecipe() override
    {
        if (saveAsNewAnswer)
            co_return *saveAsNewAnswer;
        QCoro::Task<bool> saving = WorkspaceScreenState::saveAsNewRecipe();
        const bool saved = co_await std::move(saving);
        co_return saved;
    }

    int commitEditorCalls = 0;
    std::function<void(bool)> onCommitEditor;
    // Off: the library panel's seams and the contact editor are the real ones.
    bool fakeLibraryPanel = true;
    bool libraryPanelFlushes = true;
    int contactEditorRefreshes = 0;
    int folderChoices = 0;
    bool fakeFolderChoice = true;
    std::optional<QString> chosenFolder;
    std::optional<bool> saveAsNewAnswer;
};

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
        // No workspace test reaches the release server: a request would fail the test.
        services.releaseStatusQuery = account::networkReleaseStatusQuery({unreachableNetwork()});
        services.timers = timers.factory();
        services.previewService = previews;
        if (adjust)
            adjust(services);
        state = std::make_unique<TestWorkspaceState>(std::move(inputs), std::move(services));
    }

    // Starts the state and waits until the restore and the font scan have ended.
    void start()
    {
        state->start();
        const SharedPromise<void> restored = state->workspaceRestore;
        const SharedPromise<void> scanned = state->fontScan;
        runTask([](SharedPromise<void> a, SharedPromise<void> b) -> QCoro::Task<void> {
            co_await a;
            co_await b;
        }(restored, scanned));
    }

    // Lists `paths` and shows a library contact, so the grid wants their previews. Showing the contact
    // arms the preview pause, which stays armed until the test fires it.
    void listPreviewable(const QStringList& paths)
    {
        const data::WatermarkContact shown = contactOf(QStringLiteral("shown"), QStringLiteral("CONFIDENTIAL"));
        state->library.contacts.append(shown);
        state->sourcePdfPaths.append(paths);
        state->showContactInEditor(shown);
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
    FakeWindow window;
    platform::ChannelRegistry channels;
    ManualTimers timers;
    std::shared_ptr<InstantPreviewService> previews = std::make_shared<InstantPreviewService>();
    std::unique_ptr<TestWorkspaceState> state;
};

// Lets the event loop run until `done` holds (or a generous limit passes).
inline bool settle(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 20'000);
}

} // namespace dorvalink::test
