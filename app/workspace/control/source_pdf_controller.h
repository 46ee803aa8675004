#pragma once

// The source list's operations and run state: picking and dropping files, the check every file passes
// before it is listed (with the password question for protected ones), the selection, removal, clearing
// and the list's arrow keys. The list itself is the document's; what the controller reads of the rest of
// the screen and reports to it comes in through its inputs, so tests build the real one with fakes.

#include "engine/run/pdf_stamp_engine.h"
#include "platform/preferences_store.h"
#include "workspace/models/focus_node_model.h"
#include "workspace/models/scroll_model.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace dorvalink::platform {
class ChannelRegistry;
}

namespace dorvalink::workspace {

class SourcePdfs;
class WorkspaceDialogs;

struct SourcePdfControllerInputs {
    // The document's list; it outlives the controller.
    SourcePdfs* sources = nullptr;
    // The host channels the file picker goes through; none means the process-wide registry.
    platform::ChannelRegistry* channels = nullptr;
    std::shared_ptr<WorkspaceDialogs> dialogs;
    // The engine that opens a file for its check.
    std::function<engine::PdfStampEngine()> engine;
    // The store the picked folder is remembered in; none while the workspace is not restored.
    std::function<std::shared_ptr<platform::PreferencesStore>()> preferences;
    // Whether the screen still takes results: a check or a question ending later changes nothing otherwise.
    std::function<bool()> isMounted;
    std::function<bool()> isExportRunning;
    // Shows a message (a Korean source text) nobody waits for.
    std::function<void(const QString& message)> showMessage;
    // Runs a task nobody waits for; its failure is shown in a message.
    std::function<void(QCoro::Task<void> task)> runDetached;
    // The user moved the selection (a click, an arrow key).
    std::function<void()> selectionMoved;
    // What the rest of the screen does after an edit of the list (its previews, the history, the estimate).
    std::function<void()> sourcesAdded;
    std::function<void(const QString& path)> sourceRemoved;
    std::function<void()> sourcesCleared;
};

class SourcePdfController : public QObject {
    Q_OBJECT

public:
    explicit SourcePdfController(SourcePdfControllerInputs inputs, QObject* parent = nullptr);

    // Asks the host for PDF files, remembers their folder and adds them.
    QCoro::Task<void> pick();
    // Checks the paths one after another (only names ending in ".pdf", none listed already) and appends
    // those that open, in the order given; a protected file asks its password until it opens or is left out.
    QCoro::Task<void> add(QStringList paths);
    // The same, for a button or a drop: nobody waits, a failure is shown in a message.
    void startPick();
    void startAdd(const QStringList& paths);
    // Lists paths that need no check (opened before, or given by whoever starts the screen) with their
    // passwords, skipping those listed; the first becomes the selection when there is none.
    void listChecked(const QStringList& paths, const QMap<QString, QString>& passwords = {});
    void select(const QString& path);
    // Removes one row with its password; a removed selection moves to the first row.
    void remove(int row);
    // Empties the list (not during an export).
    void clear();
    // The list changed as a whole elsewhere (a history step): a selection no longer listed moves to the
    // first row.
    void keepSelectionListed();
    // A file drag over the list's body.
    void setDropHovering(bool hovering);
    // Up and Down in the focused list move the selection; true when the key was used.
    bool handleListKey(const QKeyEvent& event);
    // The folder the next pick starts in, as the stored workspace remembered it.
    void setLastPdfDirectory(const std::optional<QString>& folder);

    const std::optional<QString>& selectedPath() const { return m_selected; }
    bool isDropHovering() const { return m_dropHovering; }
    const std::optional<QString>& lastPdfDirectory() const { return m_lastPdfDirectory; }
    // The list's keyboard focus and scroll position, which the list view mirrors.
    FocusNodeModel& listFocus() { return m_listFocus; }
    const FocusNodeModel& listFocus() const { return m_listFocus; }
    ScrollModel& listScroll() { return m_listScroll; }

Q_SIGNALS:
    void selectionChanged();
    void dropHoverChanged();

private:
    QPointer<SourcePdfController> self() { return QPointer<SourcePdfController>(this); }
    static bool alive(const QPointer<SourcePdfController>& guard);
    QCoro::Task<void> rememberFolder(QString folder);
    // Opens `path`, asking its password while it needs one; the password it opened with (empty for none),
    // or none when it is left out.
    QCoro::Task<std::optional<QString>> checkOne(QString path);
    void setSelected(const std::optional<QString>& path);
    void selectFirstRow();

    SourcePdfControllerInputs m_inputs;
    std::optional<QString> m_selected;
    bool m_dropHovering = false;
    std::optional<QString> m_lastPdfDirectory;
    FocusNodeModel m_listFocus;
    ScrollModel m_listScroll;
};

} // namespace dorvalink::workspace
