// The contact editor: the three fields of the shown library entry (the preview stamps its text) and the
// replacement of an entry's text.

#include "workspace/control/task_controller.h"

#include "data/library_operations.h"
#include "workspace/document/workspace_document.h"

#include <algorithm>

namespace dorvalink::workspace {

void TaskController::showContactInEditor(const data::WatermarkContact& contact, bool keepTaskSelection)
{
    // This runs before the already-shown test, so choosing the entry that is on display still ends
    // a band's marks.
    if (!keepTaskSelection && endMultiSelect())
        Q_EMIT taskViewChanged();
    // The field texts are compared as well as the ids, so an entry whose values changed under the
    // same id is loaded again.
    const bool alreadyShown = m_shownContactId == contact.id && m_highlightedContactId == contact.id
                              && m_editorText.text() == contact.watermarkText
                              && m_editorGreeting.text() == contact.emailGreeting
                              && m_editorEmail.text() == contact.emailAddress;
    if (alreadyShown)
        return;
    m_shownContactId = contact.id;
    m_highlightedContactId = contact.id;
    showFields(contact);
    Q_EMIT shownContactChanged();
    m_inputs.workspaceChanged();
}

void TaskController::refreshContactEditor()
{
    const data::WatermarkContact* contact = data::findContactById(library(), m_shownContactId);
    if (contact == nullptr && !library().contacts.isEmpty())
        contact = &library().contacts.first();
    if (contact != nullptr) {
        // The pointer leads into the library's own storage, so a copy is passed on and stays
        // unchanged while signals and callbacks run.
        const data::WatermarkContact shown = *contact;
        showContactInEditor(shown);
        return;
    }
    clearShownContact();
}

bool TaskController::updateContactText(const data::WatermarkContact& contact, const QString& text)
{
    // This lookup guarantees that find_if() below finds a match, so its iterator is dereferenced
    // without an end test. Only the id of `contact` is used; the text goes into the library's
    // current entry, not into the caller's copy.
    if (data::findContactById(library(), contact.id) == nullptr)
        return false;
    m_inputs.document->editLibrary([&](data::ContactLibrary& library) {
        const auto entry = std::find_if(library.contacts.begin(), library.contacts.end(),
                                        [&](const data::WatermarkContact& each) { return each.id == contact.id; });
        *entry = data::withWatermarkText(*entry, text);
    });
    Q_EMIT libraryEdited();
    return true;
}

std::optional<data::WatermarkContact> TaskController::selectedContact() const
{
    const data::WatermarkContact* contact = data::findContactById(library(), m_shownContactId);
    return contact ? std::optional(*contact) : std::nullopt;
}

// Sets field values only. Callers store the shown and highlighted ids beforehand and emit
// shownContactChanged() afterwards.
void TaskController::showFields(const data::WatermarkContact& contact)
{
    m_editorText.setValue(contact.watermarkText, {}, {});
    m_editorGreeting.setValue(contact.emailGreeting, {}, {});
    m_editorEmail.setValue(contact.emailAddress, {}, {});
}

void TaskController::clearShownContact()
{
    m_shownContactId.clear();
    m_editorText.clear();
    m_editorGreeting.clear();
    m_editorEmail.clear();
    Q_EMIT shownContactChanged();
}

} // namespace dorvalink::workspace
