// The task's texts: what the quick input, the library panel, a drop and the bulk add put into the task,
// and the task panel's own actions (remove a row, clear, the band, the target group).

#include "workspace/control/task_controller.h"

#include "data/library_operations.h"
#include "workspace/document/watermark_text_check.h"
#include "workspace/document/workspace_document.h"
#include "workspace/services/workspace_dialogs.h"
#include "workspace/task/task_text_operations.h"

#include <QPointer>

namespace dorvalink::workspace {

TaskController::TaskController(TaskControllerInputs inputs, QObject* parent) : QObject(parent), m_inputs(std::move(inputs))
{
    // A document is a precondition: library() and taskIds() dereference it without a test.
    Q_ASSERT(m_inputs.document != nullptr);
    connect(&m_rowEditorFocus, &FocusNodeModel::focusChanged, this,
            [this](bool hasFocus) { onRowEditorFocusChanged(hasFocus); });
    connect(&m_rowEditor, &TextFieldModel::changed, this, [this] { onRowEditorTextChanged(); });
}

TaskController::~TaskController() = default;

const data::ContactLibrary& TaskController::library() const
{
    return m_inputs.document->library();
}

const QStringList& TaskController::taskIds() const
{
    return m_inputs.document->taskContactIds();
}

QList<data::WatermarkContact> TaskController::taskWatermarks() const
{
    return taskWatermarksOf(library(), taskIds());
}

QList<data::WatermarkContact> TaskController::quickWatermarkSuggestions() const
{
    return workspace::quickWatermarkSuggestions(library(), m_quickInput.text());
}

void TaskController::addQuickWatermarkText()
{
    // A refused text stays in the field for correction. The writable gate comes after both
    // refusals, so a text that could not be added anyway does not raise the read-only notice.
    const TypedWatermarkText typed = checkTypedWatermarkText(m_quickInput.text());
    if (typed.verdict == TypedTextVerdict::empty) {
        m_inputs.showMessage(emptyWatermarkTextMessage());
        return;
    }
    if (typed.verdict == TypedTextVerdict::tooLong) {
        m_inputs.showMessage(watermarkTextTooLongMessage());
        return;
    }
    if (!m_inputs.ensureWritable())
        return;
    addTypedText(typed.text, m_targetGroupId);
    m_quickInput.clear();
    m_quickInputCommitted = true;
    m_quickCandidateIndex = 0;
    Q_EMIT suggestionChanged();
    m_inputs.typingEnded();
    // addTypedText() has already recorded once through addLibraryItemsToTask(); this call follows
    // the editor and quick input updates.
    m_inputs.recordAndSaveLibrary();
    m_quickInputFocus.requestFocus();
}

bool TaskController::addTextFromLibraryColumn(const std::optional<QString>& groupId, const QString& text)
{
    const TypedWatermarkText typed = checkTypedWatermarkText(text);
    if (typed.verdict == TypedTextVerdict::empty)
        return false;
    // A group that no longer exists refuses the whole add before anything is edited. The quick
    // input differs: its target group goes straight to addTypedText(), which joins the group only
    // if it is present.
    if (groupId && !library().groups.contains(*groupId))
        return false;
    if (typed.verdict == TypedTextVerdict::tooLong) {
        m_inputs.showMessage(watermarkTextTooLongMessage());
        return false;
    }
    if (!m_inputs.ensureWritable())
        return false;
    addTypedText(typed.text, groupId);
    m_inputs.recordAndSaveLibrary();
    return true;
}

void TaskController::addTypedText(const QString& text, const std::optional<QString>& groupId)
{
    // Filled inside the edit and used after it, so this relies on editLibrary() running the
    // callback before it returns.
    data::WatermarkContact contact;
    m_inputs.document->editLibrary([&](data::ContactLibrary& library) {
        contact = ensureContactForText(library, text);
        joinGroupIfPresent(library, groupId, contact.id);
    });
    Q_EMIT libraryEdited();
    addContactToTask(contact);
}

void TaskController::addContactToTask(const data::WatermarkContact& contact)
{
    // Wrapping the contact as a one-item payload sends single adds through the same merging as a
    // drop, so the rules for repeats and stale ids live in one place.
    addLibraryItemsToTask(data::LibraryDragPayload{{data::LibraryItemRef::contact(contact.id)}, std::nullopt});
    showContactInEditor(contact);
}

void TaskController::addLibraryItemsToTask(const data::LibraryDragPayload& payload)
{
    if (!m_inputs.ensureWritable())
        return;
    const QList<data::WatermarkContact> contacts = resolveItemContacts(library(), payload.items);
    m_inputs.document->setTaskContactIds(taskIdsWithContacts(library(), taskIds(), contacts));
    Q_EMIT taskViewChanged();
    m_inputs.recordAndSaveLibrary();
}

void TaskController::addWatermarkTextsToTask(const QStringList& texts)
{
    std::optional<data::WatermarkContact> shown;
    // A working copy that is stored only after the library edit, so the task never names a contact
    // the library does not hold yet.
    QStringList ids = taskIds();
    m_inputs.document->editLibrary([&](data::ContactLibrary& library) {
        shown = appendWatermarkTextsToTask(library, ids, m_targetGroupId, texts);
    });
    m_inputs.document->setTaskContactIds(std::move(ids));
    Q_EMIT libraryEdited();
    if (!shown)
        return;
    // The ids are set directly instead of through showContactInEditor(), so a multi-selection
    // stays and workspaceChanged() is not called here; openBulkAddDialog() calls it after
    // recording.
    m_shownContactId = shown->id;
    m_highlightedContactId = shown->id;
    showFields(*shown);
    Q_EMIT shownContactChanged();
}

void TaskController::chooseTargetGroup(const std::optional<QString>& groupId)
{
    m_targetGroupId = groupId;
    Q_EMIT targetGroupChanged();
}

void TaskController::followLibraryTargetGroup(const std::optional<QString>& groupId)
{
    // A repeated choice is ignored here, while chooseTargetGroup() emits its signal even when the
    // group is the same.
    if (m_targetGroupId == groupId)
        return;
    m_targetGroupId = groupId;
    Q_EMIT taskViewChanged();
}

void TaskController::dropWhatTheLibraryLost()
{
    QStringList ids = taskIds();
    // With ids a, b, c and no contact b left, the task becomes a, c. It is stored before either
    // signal goes out, so listeners read the reduced task.
    ids.removeIf([this](const QString& id) { return data::findContactById(library(), id) == nullptr; });
    m_inputs.document->setTaskContactIds(std::move(ids));
    dropVanishedTargetGroup();
    Q_EMIT libraryEdited();
}

void TaskController::replaceLibraryAndTask(data::ContactLibrary library, QStringList taskContactIds)
{
    m_inputs.document->setLibrary(std::move(library));
    m_inputs.document->setTaskContactIds(std::move(taskContactIds));
    m_multiSelect = false;
    m_selectedTaskIds.clear();
    // An open row edit refers to the replaced library, so both its id and its pending commit end
    // here. The shown entry is left alone; refreshContactEditor() is what realigns it.
    m_editingContactId.reset();
    m_rowEditCommitPending = false;
    Q_EMIT taskViewChanged();
    dropVanishedTargetGroup();
}

void TaskController::dropVanishedTargetGroup()
{
    if (!m_targetGroupId || library().groups.contains(*m_targetGroupId))
        return;
    m_targetGroupId.reset();
    Q_EMIT targetGroupChanged();
}

QCoro::Task<void> TaskController::openBulkAddDialog()
{
    // The controller may be destroyed while the dialog is open, so after the await `self` is
    // tested before m_inputs is read.
    const QPointer<TaskController> self(this);
    if (!m_inputs.ensureWritable())
        co_return;
    // These are the task's texts as they stand when the dialog opens, not those of the whole
    // library.
    QSet<QString> existing;
    for (const data::WatermarkContact& contact : taskWatermarks())
        existing.insert(contact.watermarkText);
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.dialogs;
    QCoro::Task<std::optional<QStringList>> asking = dialogs->askBulkAddTexts(existing);
    const std::optional<QStringList> texts = co_await std::move(asking);
    if (!self || !m_inputs.isMounted() || !texts || texts->isEmpty())
        co_return;
    addWatermarkTextsToTask(*texts);
    m_inputs.recordAndSaveLibrary();
    m_inputs.workspaceChanged();
}

void TaskController::removeTaskEntry(const QString& contactId)
{
    if (!m_inputs.ensureWritable())
        return;
    // Every occurrence goes: a task read from storage may repeat an id, and the row must go either way.
    QStringList ids = taskIds();
    ids.removeAll(contactId);
    m_inputs.document->setTaskContactIds(std::move(ids));
    Q_EMIT taskViewChanged();
    m_inputs.recordAndSaveLibrary();
}

void TaskController::clearTask()
{
    // The empty test comes first, so clearing an empty task raises no read-only notice and records
    // nothing.
    if (taskIds().isEmpty() || !m_inputs.ensureWritable())
        return;
    m_inputs.document->setTaskContactIds({});
    Q_EMIT taskViewChanged();
    m_inputs.recordAndSaveLibrary();
}

void TaskController::markTaskBand(const QSet<QString>& ids)
{
    m_taskListFocus.requestFocus();
    m_multiSelect = true;
    // The new set replaces the old one, so rows the band has moved off lose their mark. An empty
    // set still leaves multi-selection on.
    m_selectedTaskIds = ids;
    Q_EMIT taskViewChanged();
}

void TaskController::endTaskBand()
{
    // Walking the task rather than the set gives the topmost marked row, since a QSet has no
    // useful order. Passing true keeps the marks, which showContactInEditor() would otherwise
    // clear.
    for (const data::WatermarkContact& contact : taskWatermarks()) {
        if (m_selectedTaskIds.contains(contact.id)) {
            showContactInEditor(contact, true);
            return;
        }
    }
}

bool TaskController::isRowSelected(const QString& contactId) const
{
    return m_multiSelect ? m_selectedTaskIds.contains(contactId) : m_highlightedContactId == contactId;
}

// Emits nothing itself; the result tells the caller whether taskViewChanged() is due.
bool TaskController::endMultiSelect()
{
    if (!m_multiSelect)
        return false;
    m_multiSelect = false;
    m_selectedTaskIds.clear();
    return true;
}

} // namespace dorvalink::workspace
