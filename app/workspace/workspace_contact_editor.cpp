// The contact editor: the three fields of the shown library entry and the replacement of an entry's text.

#include "workspace/workspace_screen_state.h"

#include "data/library_operations.h"

namespace dorvalink::workspace {

void WorkspaceScreenState::setFieldText(TextFieldModel& field, const QString& text)
{
    field.setValue(text, {}, {});
}

void WorkspaceScreenState::clearFieldText(TextFieldModel& field)
{
    field.clear();
}

void WorkspaceScreenState::showContactInEditor(const data::WatermarkContact& contact, bool keepTaskSelection)
{
    // Multi-selection ends before the check below, so it is left even when the contact is already
    // in the editor.
    if (!keepTaskSelection && isTaskMultiSelect) {
        rebuild(WorkspaceConcern::task, [this] {
            isTaskMultiSelect = false;
            selectedTaskIds.clear();
        });
    }
    // The texts are compared as well as the ids: the same contact with a changed text, or with
    // typing in a field, must be loaded again. When all match, the return skips both the rebuild
    // and the history snapshot that onWorkspaceChanged would record.
    const bool alreadyShown = shownContactId == contact.id && highlightedTaskContactId == contact.id
                              && editorTextController.text() == contact.watermarkText
                              && editorGreetingController.text() == contact.emailGreeting
                              && editorEmailController.text() == contact.emailAddress;
    if (alreadyShown)
        return;
    rebuild(WorkspaceConcern::task | WorkspaceConcern::preview, [&] {
        shownContactId = contact.id;
        highlightedTaskContactId = contact.id;
        setFieldText(editorTextController, contact.watermarkText);
        setFieldText(editorGreetingController, contact.emailGreeting);
        setFieldText(editorEmailController, contact.emailAddress);
    });
    onWorkspaceChanged();
}

// The entry is looked up by id and the new text is put on the library's own copy, so its other
// fields do not come from `contact`, which may be older. Returns false, changing nothing, when the
// id is not in the library. This method does not call recordAndSaveLibrary.
bool WorkspaceScreenState::updateContactText(const data::WatermarkContact& contact, const QString& text)
{
    const auto found = std::find_if(library.contacts.begin(), library.contacts.end(),
                                    [&](const data::WatermarkContact& entry) { return entry.id == contact.id; });
    if (found == library.contacts.end())
        return false;
    rebuild(WorkspaceConcern::library | WorkspaceConcern::task,
            [&] { *found = data::withWatermarkText(*found, text); });
    return true;
}

} // namespace dorvalink::workspace
