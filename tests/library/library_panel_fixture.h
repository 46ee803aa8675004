/*
 * Builds a fixed library of four entries and five groups and runs a real panel state over it, so
 * tests can drive the panel without dialogs, a clipboard or an event loop. PanelHarness owns the
 * library and hands the panel a pointer to it plus callbacks that capture the harness; edits
 * therefore land in the same object the tests read. Callbacks either append to a recorder or
 * return a scripted field, which a test sets before it triggers the action. A test that changes
 * the library directly calls syncWithLibrary() on the panel before it looks at the result.
 */
#pragma once

// A library panel state over a small library, with every outside service replaced by a recorder or a
// scripted answer.

#include "data/contact_library.h"
#include "data/library_operations.h"
#include "workspace/library/watermark_library_panel_state.h"

#include <QKeyEvent>

#include <memory>
#include <optional>

namespace dorvalink::workspace::test {

inline data::WatermarkContact libraryEntry(const QString& id, const QString& text)
{
    return {id, text, text, text, QString(), true, true};
}

// Entries a, b, c, d; groups: team (children design, ops; entry a), design (child ui; entries b, c), ops
// (entry d), ui (no members), loose (top-level, also a child of ops).
inline data::ContactLibrary panelLibrary()
{
    // The boolean is topLevel. Team passes false and has no parent, yet the column tests expect it
    // at the root; loose is a child of ops and carries true to show there as well.
    return data::ContactLibrary({libraryEntry("a", "Alpha"), libraryEntry("b", "Bravo"), libraryEntry("c", "Charlie"),
                                 libraryEntry("d", "Delta")},
                                {
                                    data::ContactGroup("team", "Team", false, {"a"}, {"design", "ops"}),
                                    data::ContactGroup("design", "Design", false, {"b", "c"}, {"ui"}),
                                    data::ContactGroup("ops", "Ops", false, {"d"}, {"loose"}),
                                    data::ContactGroup("ui", "UI", false),
                                    data::ContactGroup("loose", "Loose", true),
                                });
}

// The callbacks hold this and the address of library, so a harness has to stay where it was
// constructed; a copy's panel would still write to the first one.
struct PanelHarness {
    data::ContactLibrary library = panelLibrary();
    int libraryChanges = 0;
    QStringList shownContacts;
    QList<data::LibraryDragPayload> addedToTask;
    QList<std::optional<QString>> reportedTargets;
    QList<std::pair<std::optional<QString>, QString>> addedTexts;
    bool addTextAnswer = true;
    bool writable = true;
    int readOnlyRefusals = 0;
    int bulkAddOpened = 0;

    // Scripted answers of the dialogs and the clipboard, and what they were asked.
    bool confirmAnswer = true;
    QList<std::pair<QString, QString>> confirmations;
    std::optional<QString> groupChoice;
    QList<QList<LibraryGroupChoice>> groupDialogs;
    std::optional<QString> menuChoice;
    QList<QList<LibraryMenuEntry>> menus;
    std::optional<QString> clipboard;
    int clipboardReads = 0;

    // Declared after library, so it is destroyed while the library it points to still exists.
    std::unique_ptr<WatermarkLibraryPanelState> panel;

    PanelHarness() { rebuild(); }

    // Replaces the panel state but keeps the library, the recorders and the scripted answers as
    // they are, so counts carry over a rebuild.
    void rebuild()
    {
        WatermarkLibraryPanelInputs inputs;
        inputs.library = &library;
        inputs.editLibrary = [this](const workspace::LibraryEdit& edit) { edit(library); };
        // Counts and nothing more; it does not sync the panel.
        inputs.onLibraryChanged = [this] { ++libraryChanges; };
        inputs.onShowContact = [this](const data::WatermarkContact& contact, bool) { shownContacts << contact.id; };
        inputs.onAddToTask = [this](const data::LibraryDragPayload& payload) { addedToTask << payload; };
        inputs.onOpenBulkAdd = [this] { ++bulkAddOpened; };
        inputs.onAddText = [this](const std::optional<QString>& group, const QString& text) {
            addedTexts.append({group, text});
            return addTextAnswer;
        };
        // Writes watermarkText alone and answers false when no entry has the id.
        inputs.onUpdateText = [this](const data::WatermarkContact& contact, const QString& text) {
            for (data::WatermarkContact& entry : library.contacts) {
                if (entry.id == contact.id) {
                    entry.watermarkText = text;
                    return true;
                }
            }
            return false;
        };
        inputs.onTargetGroupChanged = [this](const std::optional<QString>& group) { reportedTargets << group; };
        inputs.ensureWritable = [this] {
            if (!writable)
                ++readOnlyRefusals;
            return writable;
        };

        WatermarkLibraryPanelServices services;
        // Seven units per character make widths computable by hand: 40 characters measure 280.
        services.measureLine = [](const QString& line) { return 7.0 * double(line.size()); };
        // The parameters are taken by value so the coroutine frame owns them. Nothing is awaited
        // inside, so the scripted answer needs no event loop.
        services.confirm = [this](QString title, QString message) -> QCoro::Task<bool> {
            confirmations.append({title, message});
            co_return confirmAnswer;
        };
        services.chooseGroup = [this](QList<LibraryGroupChoice> choices) -> QCoro::Task<std::optional<QString>> {
            groupDialogs << choices;
            co_return groupChoice;
        };
        services.popupMenu = [this](QPoint, QList<LibraryMenuEntry> entries) -> QCoro::Task<std::optional<QString>> {
            menus << entries;
            co_return menuChoice;
        };
        // Leaves a text naming the count, such as "copied:4", and keeps the refs themselves in
        // copied.
        services.writeClipboard = [this](const QList<data::LibraryItemRef>& items) {
            clipboard = QStringLiteral("copied:%1").arg(items.size());
            copied = items;
        };
        services.readClipboardText = [this]() -> QCoro::Task<std::optional<QString>> {
            ++clipboardReads;
            co_return clipboard;
        };
        panel = std::make_unique<WatermarkLibraryPanelState>(inputs, services);
        // The panel's keys work only with focus, so the harness grants it up front.
        panel->panelFocus.setHasFocus(true);
    }

    QList<data::LibraryItemRef> copied;

    // A key press as the panel's key handler receives it.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        return panel->handleLibraryKey(event);
    }

    // Keeps the selection's own order, which several tests compare.
    QStringList selectionKeys() const
    {
        QStringList keys;
        for (const data::LibraryItemRef& item : panel->selection)
            keys << data::libraryItemKey(item);
        return keys;
    }
};

} // namespace dorvalink::workspace::test
