// Stand-in for the contact editor's showContactInEditor until the library issue lands it; drop it then.
#include "workspace/workspace_screen_state.h"
namespace dorvalink::workspace {
void WorkspaceScreenState::showContactInEditor(const data::WatermarkContact& contact, bool keepTaskSelection)
{
    // This runs ahead of the early return, so showing the same contact again still ends a
    // multi-selection.
    if (!keepTaskSelection && isTaskMultiSelect)
        rebuild(WorkspaceConcern::task, [&] { isTaskMultiSelect = false; selectedTaskIds.clear(); });
    // Matching ids are not enough to return: a field that differs from the contact's stored text
    // has to be filled again.
    if (shownContactId == contact.id && highlightedTaskContactId == contact.id
        && editorTextController.text() == contact.watermarkText && editorGreetingController.text() == contact.emailGreeting
        && editorEmailController.text() == contact.emailAddress)
        return;
    // Both ids and the three texts change within one rebuild, and onWorkspaceChanged follows once
    // they agree.
    rebuild(WorkspaceConcern::task | WorkspaceConcern::preview, [&] {
        shownContactId = contact.id;
        highlightedTaskContactId = contact.id;
        editorTextController.setText(contact.watermarkText);
        editorGreetingController.setText(contact.emailGreeting);
        editorEmailController.setText(contact.emailAddress);
    });
    onWorkspaceChanged();
}
}
