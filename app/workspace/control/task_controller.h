#pragma once

// The task's operations and the task panel's run state: what the quick input, the library, a drop and the
// bulk add put into the task, the rows' selection and band, the row editor, the quick input's suggestion
// and the contact editor's three fields (the entry the preview shows). The library and the task ids are the
// document's; this controller is their writer for these operations. What it needs of the rest of the screen
// comes in as `TaskControllerInputs`, so tests build the real controller with fakes.
//
// Bodies by concern: task_controller.cpp (adds, removal, clear, band, target group, bulk add),
// task_controller_keys.cpp (the quick input's, rows' and row editor's keys), task_row_edit.cpp (the row
// editor's commit and its focus rules), task_contact_editor.cpp (the shown entry and its fields).

#include "data/contact_library.h"
#include "data/library_drag_payload.h"
#include "data/watermark_contact.h"
#include "workspace/models/focus_node_model.h"
#include "workspace/models/scroll_model.h"
#include "workspace/models/text_field_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace dorvalink::workspace {

class WorkspaceDialogs;
class WorkspaceDocument;

// The example entry the editor shows before the stored library replaces it.
inline constexpr auto kExampleContactId = "example-contact";
inline constexpr auto kExampleContactText = "CONFIDENTIAL";

struct TaskControllerInputs {
    // The document whose library and task ids the operations change; it outlives the controller.
    WorkspaceDocument* document = nullptr;
    std::shared_ptr<WorkspaceDialogs> dialogs;
    // Whether the screen is between its start and its end; focus rules act only then.
    std::function<bool()> isMounted = [] { return true; };
    // The read-only gate: false (after telling the user) when edits can no longer be saved.
    std::function<bool()> ensureWritable = [] { return true; };
    // Records history and queues the library and task save.
    std::function<void()> recordAndSaveLibrary = [] {};
    // The edit hook: history and the preview follow the workspace as it is now.
    std::function<void()> workspaceChanged = [] {};
    // A message nobody waits for; the text is a Korean source text.
    std::function<void(QString text)> showMessage = [](QString) {};
    // The user stopped typing in the quick input (its text was added): the previews may go on.
    std::function<void()> typingEnded = [] {};
    // The keyboard focus lies in an editable text field.
    std::function<bool()> isTextFieldFocused = [] { return false; };
};

class TaskController : public QObject {
    Q_OBJECT

public:
    explicit TaskController(TaskControllerInputs inputs, QObject* parent = nullptr);
    ~TaskController() override;

    // ---- Task texts -------------------------------------------------------------------------------------------

    // The task as shown and exported: its contact ids without repeats, mapped to library contacts.
    QList<data::WatermarkContact> taskWatermarks() const;
    // The quick input's suggestions: the first eight library texts holding the typed text, any letter case.
    QList<data::WatermarkContact> quickWatermarkSuggestions() const;
    // Enter in the quick input: adds its text (found in the library or made), empties the field.
    void addQuickWatermarkText();
    // The library column's add box: false when nothing was added.
    bool addTextFromLibraryColumn(const std::optional<QString>& groupId, const QString& text);
    void addContactToTask(const data::WatermarkContact& contact);
    // A drop on the task panel and the library's "add to task": one entry per text, stale ids leave.
    void addLibraryItemsToTask(const data::LibraryDragPayload& payload);
    // A bulk-add result: appended, one entry per text; the task's last entry becomes the shown one.
    void addWatermarkTextsToTask(const QStringList& texts);
    // Asks for several texts at once; the added ones are recorded and saved.
    QCoro::Task<void> openBulkAddDialog();
    // The row's remove button: every occurrence of the id leaves the task; the library keeps the entry.
    void removeTaskEntry(const QString& contactId);
    void clearTask();
    // The rubber band over the task rows: marks its rows; when it ends, the first marked row is shown.
    void markTaskBand(const QSet<QString>& contactIds);
    void endTaskBand();
    // The group new texts join: the task panel's chip (the library panel hears of it) and the library
    // panel's own choice (only the task panel hears of it).
    void chooseTargetGroup(const std::optional<QString>& groupId);
    void followLibraryTargetGroup(const std::optional<QString>& groupId);
    // A library edit happened elsewhere: task ids without a contact and a target group that is gone leave.
    void dropWhatTheLibraryLost();
    // Takes another library and task (a restore, an undo step, an import): selections, the row editor and a
    // target group that may name what was replaced end.
    void replaceLibraryAndTask(data::ContactLibrary library, QStringList taskContactIds);

    // ---- Quick input and keys -------------------------------------------------------------------------------

    void applyQuickSuggestion(const data::WatermarkContact& contact);
    // The user changed the quick input's text: the emptied-field mark and the suggestion highlight reset.
    void onQuickInputEdited();
    bool handleQuickInputKey(const QKeyEvent& event);
    bool handleTaskListKey(const QKeyEvent& event);
    bool handleTaskEditKey(const QKeyEvent& event);

    // ---- Row editor -----------------------------------------------------------------------------------------

    void startTaskInlineEdit(const data::WatermarkContact& contact);
    // Escape in the row editor: closes it without storing.
    void cancelTaskInlineEdit();
    // Stores the row editor's text in the library entry itself; a text out of range is refused with a message.
    void commitEditorText(bool releaseFocus = true);
    // Commits an open row edit before an undo, a redo or an export; false while it stays open.
    bool commitOpenRowEdit();

    // ---- Contact editor -------------------------------------------------------------------------------------

    // Makes the entry the shown one: the three editor fields take its values and it is the highlighted task
    // entry. Ends a multi-selection of task rows unless `keepTaskSelection`. An entry already shown with the
    // same values reports nothing.
    void showContactInEditor(const data::WatermarkContact& contact, bool keepTaskSelection = false);
    // Shows the remembered entry again after a library change (the first one if it went; none when empty).
    void refreshContactEditor();
    // Replaces an entry's watermark text (its name and greeting follow when their flags say so); false when
    // the entry is not in the library. Records and saves nothing: the caller reports the edit.
    bool updateContactText(const data::WatermarkContact& contact, const QString& text);
    // The library contact the editor shows, if it still exists.
    std::optional<data::WatermarkContact> selectedContact() const;

    // ---- What the views read --------------------------------------------------------------------------------

    const std::optional<QString>& targetGroupId() const { return m_targetGroupId; }
    const std::optional<QString>& editingContactId() const { return m_editingContactId; }
    int quickCandidateIndex() const { return m_quickCandidateIndex; }
    // True right after Enter added the quick input's text (and emptied it), until the user types again.
    bool isQuickInputCommitted() const { return m_quickInputCommitted; }
    bool isMultiSelect() const { return m_multiSelect; }
    const QSet<QString>& selectedTaskIds() const { return m_selectedTaskIds; }
    const std::optional<QString>& highlightedContactId() const { return m_highlightedContactId; }
    const QString& shownContactId() const { return m_shownContactId; }
    // Whether the row of `contactId` shows as selected (a band's mark, else the highlighted entry).
    bool isRowSelected(const QString& contactId) const;

    // The widget-side models the task panel binds its fields, focus and scrolling to.
    TextFieldModel& quickInput() { return m_quickInput; }
    const TextFieldModel& quickInput() const { return m_quickInput; }
    FocusNodeModel& quickInputFocus() { return m_quickInputFocus; }
    const FocusNodeModel& quickInputFocus() const { return m_quickInputFocus; }
    TextFieldModel& rowEditor() { return m_rowEditor; }
    FocusNodeModel& rowEditorFocus() { return m_rowEditorFocus; }
    FocusNodeModel& taskListFocus() { return m_taskListFocus; }
    const FocusNodeModel& taskListFocus() const { return m_taskListFocus; }
    ScrollModel& taskListScroll() { return m_taskListScroll; }
    // The contact editor's fields (the shown entry's text, greeting and address).
    TextFieldModel& editorText() { return m_editorText; }
    const TextFieldModel& editorText() const { return m_editorText; }
    const TextFieldModel& editorGreeting() const { return m_editorGreeting; }
    const TextFieldModel& editorEmail() const { return m_editorEmail; }

Q_SIGNALS:
    // The rows' selection or the row editor changed.
    void taskViewChanged();
    // The quick input's emptied-field mark or its suggestion highlight changed.
    void suggestionChanged();
    // These operations changed the library (and with it what the task rows show).
    void libraryEdited();
    // The group new texts join changed.
    void targetGroupChanged();
    // Another entry is shown, or the shown one's fields changed (the preview follows).
    void shownContactChanged();

private:
    const data::ContactLibrary& library() const;
    const QStringList& taskIds() const;
    // A checked typed text: found in the library or added there (joining `groupId` when it exists), then
    // added to the task and shown.
    void addTypedText(const QString& text, const std::optional<QString>& groupId);
    // Forgets a target group the library no longer has.
    void dropVanishedTargetGroup();
    // Ends a band's multi-selection; true when one was there.
    bool endMultiSelect();
    void showFields(const data::WatermarkContact& contact);
    void clearShownContact();
    void onRowEditorFocusChanged(bool hasFocus);
    void onRowEditorTextChanged();
    void queueRowEditCommit();
    void runQueuedRowEditCommit();

    TaskControllerInputs m_inputs;

    std::optional<QString> m_targetGroupId;
    std::optional<QString> m_editingContactId;
    int m_quickCandidateIndex = 0;
    bool m_quickInputCommitted = false;
    bool m_multiSelect = false;
    QSet<QString> m_selectedTaskIds;
    QString m_shownContactId = QString::fromLatin1(kExampleContactId);
    std::optional<QString> m_highlightedContactId = QString::fromLatin1(kExampleContactId);
    // The row editor had the focus since it opened, and a commit waits for the focus loss to settle.
    bool m_rowEditorHadFocus = false;
    bool m_rowEditCommitPending = false;

    TextFieldModel m_quickInput;
    FocusNodeModel m_quickInputFocus;
    TextFieldModel m_rowEditor;
    FocusNodeModel m_rowEditorFocus;
    FocusNodeModel m_taskListFocus;
    ScrollModel m_taskListScroll;
    TextFieldModel m_editorText{QString::fromLatin1(kExampleContactText)};
    TextFieldModel m_editorGreeting{QString::fromLatin1(kExampleContactText)};
    TextFieldModel m_editorEmail;
};

} // namespace dorvalink::workspace
