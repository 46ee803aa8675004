// The library panel's two inline editors: a row's watermark text and a group's name. Both commit on Enter
// and on focus loss, never while an input method composes; a focus loss during a composition commits once
// the composition has ended.

#include "workspace/library/watermark_library_panel_state.h"

#include "common/text.h"
#include "data/library_operations.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "workspace/document/watermark_text_check.h"

#include <QTimer>

namespace dorvalink::workspace {

namespace {

std::optional<QString> validWatermarkText(const QString& typed)
{
    const TypedWatermarkText checked = checkTypedWatermarkText(typed);
    if (checked.verdict != TypedTextVerdict::accepted)
        return std::nullopt;
    return checked.text;
}

// Puts a text into a field with no selection and no composition.
void setFieldText(TextFieldModel& field, const QString& text)
{
    field.setValue(text, {}, {});
}

} // namespace

void WatermarkLibraryPanelState::runAfterNextFrame(std::function<void()> action)
{
    QTimer::singleShot(0, this, std::move(action));
}

// ---- Row text edit ---------------------------------------------------------------------------------------------

void WatermarkLibraryPanelState::startContactTextEdit(const data::WatermarkContact& contact, const LibraryColumn& column)
{
    if (!m_inputs.ensureWritable())
        return;
    textEditHadFocus = false;
    textEditCommitPending = false;
    editingContactId = contact.id;
    editingColumn = column;
    textEditError.reset();
    setFieldText(textEditController, contact.watermarkText);
    notify(editsChanged);
    runAfterNextFrame([this] { textEditFocus.requestFocus(); });
}

void WatermarkLibraryPanelState::commitContactTextEdit(bool refocusPanel)
{
    if (!editingContactId || textEditController.isComposing())
        return;
    const data::WatermarkContact* contact = data::findContactById(library(), *editingContactId);
    if (contact == nullptr) {
        endContactTextEdit();
        return;
    }
    const std::optional<QString> text = validWatermarkText(textEditController.text());
    if (!text) {
        textEditError = watermarkTextRangeMessage();
        notify(editsChanged);
        return;
    }
    const data::WatermarkContact current = *contact;
    if (!m_inputs.onUpdateText || !m_inputs.onUpdateText(current, *text))
        return;
    endContactTextEdit(refocusPanel);
    libraryPanelChanged();
}

void WatermarkLibraryPanelState::endContactTextEdit(bool refocusPanel)
{
    textEditCommitPending = false;
    editingContactId.reset();
    editingColumn.reset();
    textEditError.reset();
    notify(editsChanged);
    if (refocusPanel)
        panelFocus.requestFocus();
}

void WatermarkLibraryPanelState::onTextEditFocusChanged(bool hasFocus)
{
    if (hasFocus) {
        textEditHadFocus = true;
        return;
    }
    if (!textEditHadFocus || !isTextEditOpen())
        return;
    textEditHadFocus = false;
    textEditCommitPending = true;
    scheduleTextEditCommitCheck();
}

void WatermarkLibraryPanelState::onTextEditTextChanged()
{
    // The field changed while a commit waits: a composition may have ended.
    if (textEditCommitPending)
        scheduleTextEditCommitCheck();
}

void WatermarkLibraryPanelState::scheduleTextEditCommitCheck()
{
    QMetaObject::invokeMethod(this, &WatermarkLibraryPanelState::runTextEditCommitCheck, Qt::QueuedConnection);
}

void WatermarkLibraryPanelState::runTextEditCommitCheck()
{
    if (!textEditCommitPending || textEditFocus.hasFocus() || !isTextEditOpen() || textEditController.isComposing())
        return;
    textEditCommitPending = false;
    commitContactTextEdit(false);
}

// ---- Group name edit ------------------------------------------------------------------------------------------

void WatermarkLibraryPanelState::startGroupRename(const QString& groupId, const LibraryColumn& column, bool startEmpty)
{
    if (isRenameOpen())
        commitGroupRename();
    const data::ContactGroup* group = library().groups.find(groupId);
    renamingGroupId = groupId;
    renamingColumn = column;
    renameCommitPending = false;
    setFieldText(renameController, startEmpty || !group ? QString() : group->name);
    notify(editsChanged);
    runAfterNextFrame([this] {
        if (!isRenameOpen())
            return;
        renameFocus.requestFocus();
        Q_EMIT renameTextSelectionRequested();
        ensureSelectionVisible();
    });
}

void WatermarkLibraryPanelState::commitGroupRename(bool refocusPanel, bool cancel)
{
    if (!renamingGroupId)
        return;
    const QString groupId = *renamingGroupId;
    const bool groupExists = library().groups.contains(groupId);
    if (groupExists && !cancel) {
        if (renameController.isComposing()) {
            // Enter while composing does nothing; a focus loss commits once the composition has ended.
            renameCommitPending = !refocusPanel;
            return;
        }
        const QString typed = trimText(renameController.text());
        editLibrary([&](data::ContactLibrary& library) {
            library.groups.find(groupId)->name = typed.isEmpty() ? defaultGroupName() : typed;
        });
        invalidateColumns();
    }
    // A group that went away meanwhile closes the editor without storing anything; an editor left open on a
    // missing group would hold every later undo and export back.
    renameCommitPending = false;
    renamingGroupId.reset();
    renamingColumn.reset();
    m_renameFocusedGroup.reset();
    notify(columnsChanged | editsChanged);
    if (groupExists && m_inputs.onLibraryChanged)
        m_inputs.onLibraryChanged();
    if (refocusPanel)
        panelFocus.requestFocus();
}

void WatermarkLibraryPanelState::onRenameFocusChanged(bool hasFocus)
{
    if (hasFocus) {
        m_renameFocusedGroup = renamingGroupId;
        return;
    }
    // Only the loss of the field of the group still in edit commits (a new rename may have begun already).
    if (renamingGroupId && m_renameFocusedGroup == renamingGroupId)
        commitGroupRename(false);
}

void WatermarkLibraryPanelState::onRenameTextChanged()
{
    if (!renameCommitPending)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (renameCommitPending && !renameFocus.hasFocus() && isRenameOpen())
                commitGroupRename(false);
        },
        Qt::QueuedConnection);
}

QString WatermarkLibraryPanelState::defaultGroupName()
{
    const shell::LocaleController* locale = shell::localeControllerOf();
    const QString tag = locale ? shell::localeTag(locale->locale()) : QStringLiteral("ko");
    if (tag == QLatin1String("en"))
        return QStringLiteral("New group");
    if (tag == QLatin1String("zh-Hans"))
        return QStringLiteral("新分组");
    if (tag == QLatin1String("zh-Hant"))
        return QStringLiteral("新群組");
    if (tag == QLatin1String("ja"))
        return QStringLiteral("新しいグループ");
    return QStringLiteral("새 그룹");
}

// ---- Before undo, redo and export --------------------------------------------------------------------------

bool WatermarkLibraryPanelState::flushLibraryPanelEdits()
{
    if (isTextEditOpen()) {
        if (textEditController.isComposing())
            return false;
        commitContactTextEdit(false);
        if (isTextEditOpen())
            return false;
    }
    if (isRenameOpen())
        commitGroupRename(false);
    return !isRenameOpen();
}

} // namespace dorvalink::workspace
