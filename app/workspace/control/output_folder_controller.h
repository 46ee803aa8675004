#pragma once

// The output folder's choice: the host's folder panel (one at a time) and the path remembered for the next
// start. The folder itself is the document's. What it reads of the rest of the screen comes
// in as `OutputFolderInputs`, so a test builds the real controller with fakes.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace dorvalink::platform {
class ChannelRegistry;
class PreferencesStore;
}

namespace dorvalink::workspace {

class WorkspaceDocument;

struct OutputFolderInputs {
    // The host channels the folder panel goes through; none means the process-wide registry.
    platform::ChannelRegistry* channels = nullptr;
    // The store the chosen folder is remembered in; none while the workspace is not restored.
    std::function<std::shared_ptr<platform::PreferencesStore>()> store;
    // False once the screen has gone: a panel answering later changes nothing.
    std::function<bool()> isAlive;
    // A folder was chosen (remembered or not): the free space shown must be its own.
    std::function<void()> folderChosen;
    // Shows a message (a Korean source text) nobody waits for.
    std::function<void(const QString& message)> showMessage;
    std::function<QString(const std::exception_ptr& error)> describeError;
};

class OutputFolderController : public QObject {
    Q_OBJECT

public:
    OutputFolderController(WorkspaceDocument& document, OutputFolderInputs inputs, QObject* parent = nullptr);

    // Asks the host for the output folder and remembers it; does nothing while a panel is open already.
    QCoro::Task<void> choose();
    bool isPickerOpen() const { return m_pickerOpen; }

Q_SIGNALS:
    void pickerOpenChanged();

private:
    void setPickerOpen(bool open);
    // Stores `folder` for the next start; a refused write is an error.
    static QCoro::Task<void> remember(std::shared_ptr<platform::PreferencesStore> store, QString folder);

    WorkspaceDocument& m_document;
    OutputFolderInputs m_inputs;
    bool m_pickerOpen = false;
};

} // namespace dorvalink::workspace
