// The task's texts: what the quick input, the library panel, a drop and the bulk add put into the task,
// and the task panel's own actions (remove a row, clear, the band, the target group).

#include "workspace/workspace_screen_state.h"

#include "workspace/control/preview_scheduler.h"
#include "workspace/task/task_text_operations.h"

namespace dorvalink::workspace {

QList<data::WatermarkContact> WorkspaceScreenState::quickWatermarkSuggestions() const
{
    return workspace::quickWatermarkSuggestions(library, quickInputController.text());
}

void WorkspaceScreenState::addQuickWatermarkText()
{
    const TypedWatermarkText typed = checkTypedWatermarkText(quickInputController.text());
    if (typed.verdict == TypedTextVerdict::empty) {
        startDetached(showMessageDialog(emptyWatermarkTextMessage()));
        return;
    }
    if (typed.verdict == TypedTextVerdict::tooLong) {
        startDetached(showMessageDialog(watermarkTextTooLongMessage()));
        return;
    }
    if (!ensureWritable())
        return;
    data::WatermarkContact contact;
    rebuild(WorkspaceConcern::library | WorkspaceConcern::task, [&] {
        contact = ensureContactForText(library, typed.text);
        joinGroupIfPresent(library, libraryTargetGroupId, contact.id);
    });
    addContactToTask(contact);
    rebuild(WorkspaceConcern::task, [&] {
        quickInputController.clear();
        quickInputCommitted = true;
        quickCandidateIndex = 0;
    });
    m_previewScheduler->endTypingPause();
    recordAndSaveLibrary();
    quickInputFocus.requestFocus();
}

bool WorkspaceScreenState::addTextFromLibraryColumn(const std::optional<QString>& groupId, const QString& text)
{
    const TypedWatermarkText typed = checkTypedWatermarkText(text);
    if (typed.verdict == TypedTextVerdict::empty)
        return false;
    if (groupId && !library.groups.contains(*groupId))
        return false;
    if (typed.verdict == TypedTextVerdict::tooLong) {
        startDetached(showMessageDialog(watermarkTextTooLongMessage()));
        return false;
    }
    if (!ensureWritable())
        return false;
    data::WatermarkContact contact;
    rebuild(WorkspaceConcern::library | WorkspaceConcern::task, [&] {
        contact = ensureContactForText(library, typed.text);
        joinGroupIfPresent(library, groupId, contact.id);
    });
    addContactToTask(contact);
    recordAndSaveLibrary();
    return true;
}

void WorkspaceScreenState::addContactToTask(const data::WatermarkContact& contact)
{
    addLibraryItemsToTask(data::LibraryDragPayload{{data::LibraryItemRef::contact(contact.id)}, std::nullopt});
    showContactInEditor(contact);
}

void WorkspaceScreenState::addLibraryItemsToTask(const data::LibraryDragPayload& payload)
{
    if (!ensureWritable())
        return;
    const QList<data::WatermarkContact> contacts = resolveItemContacts(library, payload.items);
    rebuild(WorkspaceConcern::task, [&] { taskContactIds = taskIdsWithContacts(library, taskContactIds, contacts); });
    recordAndSaveLibrary();
}

void WorkspaceScreenState::addWatermarkTextsToTask(const QStringList& texts)
{
    std::optional<data::WatermarkContact> shown;
    rebuild(WorkspaceConcern::library | WorkspaceConcern::task | WorkspaceConcern::preview, [&] {
        shown = appendWatermarkTextsToTask(library, taskContactIds, libraryTargetGroupId, texts);
        if (!shown)
            return;
        shownContactId = shown->id;
        highlightedTaskContactId = shown->id;
        setFieldText(editorTextController, shown->watermarkText);
        setFieldText(editorGreetingController, shown->emailGreeting);
        setFieldText(editorEmailController, shown->emailAddress);
    });
}

void WorkspaceScreenState::onTargetGroupChanged(const std::optional<QString>& groupId)
{
    rebuild(WorkspaceConcern::library | WorkspaceConcern::task, [&] { libraryTargetGroupId = groupId; });
}

QCoro::Task<void> WorkspaceScreenState::openBulkAddDialog()
{
    const QPointer<WorkspaceScreenState> state = self();
    if (!ensureWritable())
        co_return;
    QSet<QString> existing;
    for (const data::WatermarkContact& contact : taskWatermarks())
        existing.insert(contact.watermarkText);
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<std::optional<QStringList>> asking = dialogs->askBulkAddTexts(existing);
    const std::optional<QStringList> texts = co_await std::move(asking);
    if (!mounted(state) || !texts || texts->isEmpty())
        co_return;
    addWatermarkTextsToTask(*texts);
    recordAndSaveLibrary();
    onWorkspaceChanged();
}

void WorkspaceScreenState::removeTaskEntry(const QString& contactId)
{
    if (!ensureWritable())
        return;
    // Every occurrence goes: a task read from storage may repeat an id, and the row must go either way.
    rebuild(WorkspaceConcern::task, [&] { taskContactIds.removeAll(contactId); });
    recordAndSaveLibrary();
}

void WorkspaceScreenState::clearTask()
{
    if (taskContactIds.isEmpty() || !ensureWritable())
        return;
    rebuild(WorkspaceConcern::task, [&] { taskContactIds.clear(); });
    recordAndSaveLibrary();
}

void WorkspaceScreenState::markTaskBand(const QSet<QString>& ids)
{
    taskListFocus.requestFocus();
    rebuild(WorkspaceConcern::task, [&] {
        isTaskMultiSelect = true;
        selectedTaskIds = ids;
    });
}

void WorkspaceScreenState::endTaskBand()
{
    for (const data::WatermarkContact& contact : taskWatermarks()) {
        if (selectedTaskIds.contains(contact.id)) {
            showContactInEditor(contact, true);
            return;
        }
    }
}

void WorkspaceScreenState::toggleLibraryOverlay()
{
    if (isLibraryRestored)
        setLibraryOverlayOpen(!isLibraryOpen);
}

} // namespace dorvalink::workspace
