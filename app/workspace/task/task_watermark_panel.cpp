/*
 * Builds the panel's widgets once, then keeps them current by rebuilding two parts: the rows
 * through resyncRows(), and the chip and suggestions through rebuildQuickBlock(). Signals of the
 * document and the task controller choose the part to rebuild. Input runs the other way: keys,
 * clicks, bands and drops become calls on the controller, and the panel redraws when a signal
 * follows. Object names tie the two directions together, since a row's key carries its contact id,
 * which the event filter and the marquee handler cut out again.
 */
#include "workspace/task/task_watermark_panel.h"

#include "localization/inline_texts.h"
#include "localization/korean_translation.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/clamped_text_label.h"
#include "shell/kit/composition_tracker.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/marquee_selection_area.h"
#include "shell/kit/removable_chip.h"
#include "shell/kit/section_panel.h"
#include "shell/kit/text_size.h"
#include "shell/kit/watermark_text_box.h"
#include "workspace/control/task_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/library/library_drag_mime.h"
#include "workspace/models/field_binding.h"
#include "workspace/task/task_text_operations.h"

#include "data/library_operations.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

// A row's key is this prefix plus the contact id, and mid() with the prefix's size, 15, gives the
// id back: "task-watermark-c7" becomes "c7". The drop target's name begins the same way, so
// eventFilter() has to test for that widget before it looks at prefixes.
const QString kRowKeyPrefix = QStringLiteral("task-watermark-");
const QString kCandidateKeyPrefix = QStringLiteral("quick-candidate-");
constexpr int kRowGap = 6;

// English has a fixed title here; every other language goes through the translation of the Korean
// text. The language is read at each call, so retranslate() gets the new title by calling again.
QString panelTitle()
{
    shell::InlineTexts language;
    shell::initInlineTexts(language);
    return language.tag() == QLatin1String("en") ? QStringLiteral("Watermarks")
                                                 : shell::translateForState(QStringLiteral("워터마크"));
}

shell::InlineTexts inlineTexts()
{
    shell::InlineTexts texts;
    shell::initInlineTexts(texts);
    return texts;
}

// The id selector keeps the border off the child widgets. HexArgb keeps the alpha: Qt::transparent
// becomes #00000000 and stays invisible, where the plain name() would give #000000, an opaque
// black.
QString frameStyle(const QString& key, const QColor& border, const QColor& fill)
{
    return QStringLiteral("#%1{border:1px solid %2;border-radius:6px;background:%3}")
        .arg(key, border.name(QColor::HexArgb), fill.name(QColor::HexArgb));
}

// Keys reach the state first; an Enter that belongs to the input method does nothing at all.
shell::KeyEventResult routeKey(QWidget* field, QKeyEvent* event, const std::function<bool(const QKeyEvent&)>& handle)
{
    // The checks run left to right, so the tracker is asked to take a key only when it is a
    // pressed Enter; all other keys go straight to the handler.
    if (event->type() == QEvent::KeyPress && shell::isEnterKey(event)
        && shell::CompositionTracker::of(field)->takeEnterForInputMethod(event))
        return shell::KeyEventResult::handled;
    return handle(*event) ? shell::KeyEventResult::handled : shell::KeyEventResult::ignored;
}

} // namespace

// The document and the controller are kept as references and must outlive the panel. The widgets
// come first, the bindings and connections next, and retranslate() last, because it reaches into
// nearly all of the members set before it.
TaskWatermarkPanel::TaskWatermarkPanel(const WorkspaceDocument& document, TaskController& task,
                                       TaskPanelActions actions, QWidget* parent)
    : QWidget(parent), m_document(document), m_task(task), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("workspace-watermark-panel"));

    auto* trailing = new QWidget;
    auto* buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    m_count = new QLabel(trailing);
    m_count->setObjectName(QStringLiteral("task-watermark-count"));
    shell::setTextSize(m_count, 13, QFont::Bold);
    m_count->setStyleSheet(QStringLiteral("color:%1").arg(shell::amberAccent().name()));
    buttons->addWidget(m_count);
    // The two icon buttons beside this one are made the same way, with an empty string where
    // retranslate() later supplies the tooltip, so a language change has one place to update.
    m_bulk = shell::appIconButton(QStringLiteral("playlist_add"),
                                  [this] { m_actions.startDetached(m_task.openBulkAddDialog()); },
                                  {QString(), QStringLiteral("bulk-watermark-header-open")}, trailing);
    buttons->addWidget(m_bulk);
    m_gear = shell::appIconButton(QStringLiteral("folder_outlined"), [this] { m_actions.toggleLibraryOverlay(); },
                                  {QString(), QStringLiteral("watermark-library-gear")}, trailing);
    buttons->addWidget(m_gear);
    m_clear = shell::appIconButton(QStringLiteral("delete_outline"), [this] { m_task.clearTask(); },
                                   {QString(), QStringLiteral("task-watermark-clear")}, trailing);
    buttons->addWidget(m_clear);

    // The scrolling content: the rows, then the quick-input block.
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("workspace-settings-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("task-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(kRowGap);
    m_rowsBox = new QWidget(content);
    m_rowsBox->setObjectName(QStringLiteral("task-rows"));
    // A click on the box can give it keyboard focus, which the list's key handler below needs: it
    // is attached to this box, not to the single rows, which are replaced at each rebuild.
    m_rowsBox->setFocusPolicy(Qt::ClickFocus);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(kRowGap);
    column->addWidget(m_rowsBox);

    m_quickArea = new QWidget(content);
    m_quickArea->setObjectName(QStringLiteral("quick-watermark-area"));
    auto* quick = new QVBoxLayout(m_quickArea);
    quick->setContentsMargins(0, kRowGap, 0, 0);
    quick->setSpacing(8);
    m_quickBox = new shell::WatermarkTextBox(QStringLiteral("quick-watermark-input"), QString(), {}, m_quickArea);
    quick->addWidget(m_quickBox);
    m_bulkText = new QToolButton(m_quickArea);
    m_bulkText->setObjectName(QStringLiteral("bulk-watermark-open"));
    m_bulkText->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_bulkText->setAutoRaise(true);
    m_bulkText->setIcon(shell::makeAppIcon(QStringLiteral("playlist_add"), shell::amberAccent()));
    shell::setTextSize(m_bulkText, 12);
    connect(m_bulkText, &QToolButton::clicked, this, [this] { m_actions.startDetached(m_task.openBulkAddDialog()); });
    quick->addWidget(m_bulkText, 0, Qt::AlignLeft);
    // The slot and its layout stay for the panel's life; rebuildQuickBlock() empties and refills
    // them, and hides the slot when there is no group to show.
    m_chipSlot = new QWidget(m_quickArea);
    new QHBoxLayout(m_chipSlot);
    m_chipSlot->layout()->setContentsMargins(0, 0, 0, 0);
    quick->addWidget(m_chipSlot);
    m_suggestionBox = new QWidget(m_quickArea);
    auto* suggestions = new QVBoxLayout(m_suggestionBox);
    suggestions->setContentsMargins(0, 0, 0, 0);
    suggestions->setSpacing(2);
    quick->addWidget(m_suggestionBox);
    column->addWidget(m_quickArea);
    column->addStretch(1);
    // QScrollArea needs the content's layout to be in place before setWidget(), so this comes
    // after the column is filled.
    m_scroll->setWidget(content);

    m_marquee = new shell::MarqueeSelectionArea(m_scroll);
    m_marquee->setObjectName(QStringLiteral("task-marquee"));
    m_marquee->setBlockingWidgets({m_quickArea});
    // The marquee reports row keys while the controller works with contact ids, so the prefix is
    // cut from each key before the band is passed on.
    m_marquee->onSelectionChanged = [this](const QSet<QString>& keys) {
        QSet<QString> ids;
        for (const QString& key : keys)
            ids.insert(key.mid(kRowKeyPrefix.size()));
        m_task.markTaskBand(ids);
    };
    m_marquee->onMarqueeEnd = [this] { m_task.endTaskBand(); };

    shell::SectionPanelParts parts;
    parts.title = panelTitle();
    parts.leadingIcon = QStringLiteral("approval_outlined");
    parts.trailing = trailing;
    parts.body = m_marquee;
    m_frame = new shell::SectionPanel(parts);
    // This wrapper around the frame takes the drags and draws the hover ring. Its drag events
    // arrive in eventFilter(), so no subclass is needed for them.
    m_dropTarget = new QWidget(this);
    m_dropTarget->setObjectName(QStringLiteral("task-watermark-drop-target"));
    m_dropTarget->setAttribute(Qt::WA_StyledBackground);
    m_dropTarget->setAcceptDrops(true);
    m_dropTarget->installEventFilter(this);
    auto* frameHolder = new QVBoxLayout(m_dropTarget);
    frameHolder->setContentsMargins(0, 0, 0, 0);
    frameHolder->addWidget(m_frame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_dropTarget);

    QPlainTextEdit* field = m_quickBox->field();
    bindTextField(field, m_task.quickInput(), [this] { m_task.onQuickInputEdited(); });
    bindFocusNode(field, m_task.quickInputFocus());
    // Keys go through routeKey() because this field takes composed text: the Enter that ends a
    // composition must not also act on the input.
    m_quickBox->setKeyHandler([this, field](QKeyEvent* event) {
        return routeKey(field, event, [this](const QKeyEvent& key) { return m_task.handleQuickInputKey(key); });
    });
    bindFocusNode(m_rowsBox, m_task.taskListFocus());
    new shell::KeyEventScope(m_rowsBox, [this](QKeyEvent* event) {
        return m_task.handleTaskListKey(*event) ? shell::KeyEventResult::handled : shell::KeyEventResult::ignored;
    });
    // The controller asks for a row by its key and the panel does the scrolling, so the controller
    // needs no access to widgets.
    connect(&m_task.taskListScroll(), &ScrollModel::revealRequested, this, &TaskWatermarkPanel::revealKey);
    connect(&m_task.quickInput(), &TextFieldModel::changed, this, &TaskWatermarkPanel::rebuildQuickBlock);
    // The rows show the task's texts and their marks; the quick block the suggestions and the target group.
    connect(&m_document, &WorkspaceDocument::taskRowsChanged, this, &TaskWatermarkPanel::resyncRows);
    // A library change can alter the rows' texts as well as the suggestions and the target group's
    // name, so both parts are rebuilt.
    connect(&m_document, &WorkspaceDocument::libraryChanged, this, [this] {
        resyncRows();
        rebuildQuickBlock();
    });
    connect(&m_task, &TaskController::taskViewChanged, this, &TaskWatermarkPanel::resyncRows);
    connect(&m_task, &TaskController::shownContactChanged, this, &TaskWatermarkPanel::resyncRows);
    connect(&m_task, &TaskController::suggestionChanged, this, &TaskWatermarkPanel::rebuildQuickBlock);
    connect(&m_task, &TaskController::targetGroupChanged, this, &TaskWatermarkPanel::rebuildQuickBlock);
    shell::followUiLanguage(this, [this] { retranslate(); });
    // This direct call gives the new panel its first texts, rows and suggestions; the connections
    // above only react to later changes.
    retranslate();
}

void TaskWatermarkPanel::showLibraryOpen(bool open)
{
    // The state is stored so that retranslate() can apply it again without asking the overlay.
    m_libraryOpen = open;
    m_gear->setIcon(shell::makeAppIcon(QStringLiteral("folder_outlined"),
                                       open ? shell::amberAccent() : shell::kDefaultIconColor));
}

QPlainTextEdit* TaskWatermarkPanel::quickInput() const
{
    return m_quickBox->field();
}

// Null while no row is being edited. Each rebuild of the rows makes a new editor, so callers
// should ask again rather than keep the pointer.
QPlainTextEdit* TaskWatermarkPanel::rowEditor() const
{
    return m_editor;
}

// Rows and chip hold translated texts of their own, such as the remove tooltips, and are rebuilt
// instead of being relabelled one by one.
void TaskWatermarkPanel::retranslate()
{
    const shell::InlineTexts texts = inlineTexts();
    m_frame->titleLabel()->setText(panelTitle());
    m_bulk->setToolTip(texts.addMultipleWatermarksLabel());
    m_bulkText->setText(texts.addMultipleWatermarksLabel());
    m_gear->setToolTip(shell::translateForState(QStringLiteral("여러 문구 한 번에 추가 · 워터마크 폴더 관리")));
    m_clear->setToolTip(shell::translateForState(QStringLiteral("비우기")));
    m_quickBox->field()->setPlaceholderText(shell::translateForState(QStringLiteral("워터마크 문구 입력")));
    showLibraryOpen(m_libraryOpen);
    resyncRows();
    rebuildQuickBlock();
}

void TaskWatermarkPanel::resyncRows()
{
    // The count is taken from the entries shown, the clear button from the stored ids. The two can
    // differ when an id has no library entry, and such a leftover id still keeps the button
    // enabled.
    m_count->setText(QString::number(m_task.taskWatermarks().size()));
    m_clear->setEnabled(!m_document.taskContactIds().isEmpty());
    // No band can start while a row is edited; eventFilter() likewise leaves row clicks alone
    // during that time.
    m_marquee->setMarqueeEnabled(!m_task.editingContactId());
    rebuildRows();
}

// Returns the chip around the row, which is what goes into the layout. The row itself is entered
// in m_rows, where rebuildRows() picks it up right after the call to register it with the marquee.
QWidget* TaskWatermarkPanel::makeRow(const QString& contactId, const QString& text, bool selected, bool editing,
                                     double shownProgress)
{
    auto* row = new TaskRowFrame(kRowKeyPrefix + contactId);
    row->showSelected(selected, shownProgress);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 28, 8);
    if (editing) {
        auto* editor = new shell::GrowingTextEdit(row);
        editor->setObjectName(QStringLiteral("task-watermark-editor"));
        editor->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;border:none}"));
        shell::setTextSize(editor, 13);
        // Tab leaves the editor instead of typing a tab character into the text.
        editor->setTabChangesFocus(true);
        bindTextField(editor, m_task.rowEditor());
        bindFocusNode(editor, m_task.rowEditorFocus());
        new shell::KeyEventScope(editor, [this, editor](QKeyEvent* event) {
            return routeKey(editor, event, [this](const QKeyEvent& key) { return m_task.handleTaskEditKey(key); });
        });
        layout->addWidget(editor);
        m_editor = editor;
        // The row is not in the panel's layout yet, so the focus request waits for the event loop.
        // With the editor as context, the request is dropped if another rebuild deletes the editor
        // first.
        QTimer::singleShot(0, editor, [this] { m_task.rowEditorFocus().requestFocus(); });
    } else {
        auto* label = new shell::ClampedTextLabel(3, row);
        shell::setTextSize(label, 13);
        label->setText(text);
        // Presses on the text must fall through to the row, because the event filter is installed
        // on the row and not on the label.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    row->installEventFilter(this);
    auto* chip = new shell::RemovableChip(row, [this, contactId] { m_task.removeTaskEntry(contactId); },
                                          shell::translateForState(QStringLiteral("이번 작업에서 제외")));
    // The 40 equals the row's side margins, 12 + 28, so the narrowest row still has room for the
    // sample text: if that is 80 pixels wide, the minimum is 120.
    chip->setMinimumWidth(row->fontMetrics().horizontalAdvance(QStringLiteral("가나다라마바 ")) + 40);
    m_rows.insert(contactId, row);
    return chip;
}

// A group name has no length limit: the chip keeps to one line and cuts the name with an ellipsis.
QWidget* TaskWatermarkPanel::makeTargetGroupChip(const QString& groupName)
{
    auto* outline = new QWidget;
    outline->setObjectName(QStringLiteral("task-target-group"));
    outline->setAttribute(Qt::WA_StyledBackground);
    // The name in the selector limits the border to the outline, so the label inside does not get
    // one too.
    outline->setStyleSheet(QStringLiteral("#task-target-group{border:1px solid %1;border-radius:12px}")
                               .arg(shell::themeColorsOf(this).divider.name()));
    auto* layout = new QHBoxLayout(outline);
    layout->setContentsMargins(10, 4, 30, 4); // the remove button shows over the right end
    auto* label = new shell::ClampedTextLabel(1, outline);
    label->setObjectName(QStringLiteral("task-target-group-name"));
    shell::setTextSize(label, 12);
    label->setText(shell::translateForState(QStringLiteral("저장 그룹: ") + groupName));
    layout->addWidget(label);
    return new shell::RemovableChip(outline, [this] { m_task.chooseTargetGroup(std::nullopt); },
                                    shell::translateForState(QStringLiteral("제거")));
}

// Replaces all rows, even for a change of selection. What the user would notice is carried over by
// hand: how far each row's selection look had moved, and the focus of an open editor.
void TaskWatermarkPanel::rebuildRows()
{
    // This has to be read before the old rows are hidden, since hiding a widget takes its focus
    // away.
    const bool editorHadFocus = m_editor && m_editor->hasFocus();
    QHash<QString, double> shownLooks;
    for (auto row = m_rows.cbegin(); row != m_rows.cend(); ++row) {
        if (row.value())
            shownLooks.insert(row.key(), row.value()->selectionProgress());
    }
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The widget goes through deleteLater() because a rebuild can start from a click on that same
    // row, whose event is still being handled. Hiding it keeps the old row from showing until
    // then.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    // The old editor still exists until its deferred deletion, so the guarded pointer would not
    // have become null by itself.
    m_editor = nullptr;
    QHash<QString, QPointer<QWidget>> marqueeItems;
    for (const data::WatermarkContact& contact : m_task.taskWatermarks()) {
        const bool selected = m_task.isRowSelected(contact.id);
        const bool editing = m_task.editingContactId() == contact.id;
        // A row that was shown changes its look from where it stood; a new one shows its look at once.
        const double shownProgress = shownLooks.value(contact.id, selected ? 1.0 : 0.0);
        // For example, a row caught at 0.4 on its way to selected starts its new widget at 0.4 and
        // goes on from there, while a row not shown before starts at 1.0 if selected and at 0.0 if
        // not.
        m_rowsLayout->addWidget(makeRow(contact.id, contact.watermarkText, selected, editing, shownProgress));
        marqueeItems.insert(kRowKeyPrefix + contact.id, m_rows.value(contact.id).data());
    }
    // The marquee gets the new widgets before the marks, so that the marks refer to rows that
    // exist now.
    m_marquee->setItemWidgets(marqueeItems);
    QSet<QString> marked;
    // With several rows selected the whole set is marked; otherwise at most the one highlighted
    // row is, and with neither the set stays empty, which clears old marks.
    if (m_task.isMultiSelect()) {
        for (const QString& id : m_task.selectedTaskIds())
            marked.insert(kRowKeyPrefix + id);
    } else if (m_task.highlightedContactId()) {
        marked.insert(kRowKeyPrefix + *m_task.highlightedContactId());
    }
    m_marquee->setSelectedItems(marked);
    // This serves an editor that was already in use before the rebuild; one that has just opened
    // gets its focus from the timer in makeRow().
    if (editorHadFocus && m_editor)
        m_editor->setFocus();
}

// Rebuilds the parts around the quick input but leaves the field itself alone. It runs on each
// change of the typed text, so replacing the field would lose the cursor and any composition in
// progress.
void TaskWatermarkPanel::rebuildQuickBlock()
{
    auto* chipLayout = m_chipSlot->layout();
    while (QLayoutItem* item = chipLayout->takeAt(0)) {
        // The stretch added behind the chip is a layout item without a widget, hence the check.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // The id may name a group that is no longer in the library; the pointer is then null and the
    // chip is hidden, just as with no target group.
    const data::ContactGroup* target =
        m_task.targetGroupId() ? m_document.library().groups.find(*m_task.targetGroupId()) : nullptr;
    if (target) {
        chipLayout->addWidget(makeTargetGroupChip(target->name));
        static_cast<QHBoxLayout*>(chipLayout)->addStretch(1);
    }
    m_chipSlot->setVisible(target != nullptr);

    auto* list = static_cast<QVBoxLayout*>(m_suggestionBox->layout());
    while (QLayoutItem* item = list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QList<data::WatermarkContact> suggestions = m_task.quickWatermarkSuggestions();
    for (int i = 0; i < suggestions.size(); ++i) {
        const data::WatermarkContact contact = suggestions.at(i);
        const QString key = kCandidateKeyPrefix + contact.id;
        auto* row = new QWidget;
        row->setObjectName(key);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setCursor(Qt::PointingHandCursor);
        // The controller holds the highlighted position, so an index that matches no row leaves
        // all of them plain.
        const bool highlighted = i == m_task.quickCandidateIndex();
        const shell::ThemeColors colors = shell::themeColorsOf(this);
        row->setStyleSheet(frameStyle(key, highlighted ? shell::amberAccent() : QColor(Qt::transparent),
                                      highlighted ? shell::lerpColor(colors.surface, shell::amberAccent(), 0.12)
                                                  : QColor(Qt::transparent)));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 4, 10, 4);
        auto* label = new shell::ClampedTextLabel(2, row);
        shell::setTextSize(label, 12);
        label->setText(contact.watermarkText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
        row->installEventFilter(this);
        // The row carries its position, not its text. The click handler looks that position up in
        // the controller's current suggestions, so this block must be rebuilt whenever those
        // change.
        row->setProperty("candidateIndex", i);
        list->addWidget(row);
    }
    m_suggestionBox->setVisible(!suggestions.isEmpty());
}

void TaskWatermarkPanel::revealKey(const QString& automationKey)
{
    // Waits for the event loop, so that rows added in the same step have been laid out and have a
    // position to scroll to. A key that matches no widget is ignored. The 8 leaves a little space
    // above or below the target.
    QTimer::singleShot(0, this, [this, automationKey] {
        if (QWidget* target = m_scroll->widget()->findChild<QWidget*>(automationKey))
            m_scroll->ensureWidgetVisible(target, 0, 8);
    });
}

// Returning true means the event is used up, which includes refused drags; other events return
// false and go on to the base class.
bool TaskWatermarkPanel::handleDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const std::optional<data::LibraryDragPayload> payload = decodeLibraryDragPayload(drag->mimeData());
        // Readable data is not enough: items with unknown ids, or a group without members, resolve
        // to no entries and are refused.
        const bool acceptable = payload && !resolveItemContacts(m_document.library(), payload->items).isEmpty();
        if (acceptable)
            drag->acceptProposedAction();
        else
            drag->ignore();
        setDropHovering(acceptable);
        return true;
    }
    case QEvent::DragLeave:
        setDropHovering(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The ring is cleared before the payload is checked, so a refused drop does not leave it
        // on. The payload is then tested again, as the library may have changed since the last
        // move.
        setDropHovering(false);
        const std::optional<data::LibraryDragPayload> payload = decodeLibraryDragPayload(drop->mimeData());
        if (!payload || resolveItemContacts(m_document.library(), payload->items).isEmpty())
            return true;
        drop->acceptProposedAction();
        m_task.addLibraryItemsToTask(*payload);
        return true;
    }
    default:
        return false;
    }
}

void TaskWatermarkPanel::setDropHovering(bool hovering)
{
    // Move events arrive in quick succession during a drag; without this return each one would set
    // the stylesheet again.
    if (hovering == m_dropHovering)
        return;
    m_dropHovering = hovering;
    // The 2 pixel margin uncovers the wrapper's amber background as a ring around the frame.
    // Without hovering, the margins return to 0 and the frame covers the wrapper again.
    m_dropTarget->layout()->setContentsMargins(hovering ? QMargins(2, 2, 2, 2) : QMargins());
    m_dropTarget->setStyleSheet(hovering ? QStringLiteral("#task-watermark-drop-target{background:%1}")
                                               .arg(shell::amberAccent().name())
                                         : QString());
}

bool TaskWatermarkPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dropTarget)
        return handleDrag(event) || QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return QWidget::eventFilter(watched, event);
    const QString key = widget->objectName();
    if (key.startsWith(kCandidateKeyPrefix) && event->type() == QEvent::MouseButtonRelease) {
        // The list is read afresh, so the stored index is checked against its present length
        // before use.
        const QList<data::WatermarkContact> suggestions = m_task.quickWatermarkSuggestions();
        const int index = widget->property("candidateIndex").toInt();
        if (index >= 0 && index < suggestions.size())
            m_task.applyQuickSuggestion(suggestions.at(index));
        return true;
    }
    // During an edit, row clicks pass through unhandled, so they neither change the shown entry
    // nor start a second edit.
    if (!key.startsWith(kRowKeyPrefix) || m_task.editingContactId())
        return QWidget::eventFilter(watched, event);
    const data::WatermarkContact* contact = data::findContactById(m_document.library(), key.mid(kRowKeyPrefix.size()));
    if (!contact)
        return QWidget::eventFilter(watched, event);
    // A copy is taken because the pointer leads into the library, and the calls below may lead to
    // changes there while the entry is still in use.
    const data::WatermarkContact shown = *contact;
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_task.showContactInEditor(shown);
        // Focus moves to the list so that the next keys reach handleTaskListKey() instead of the
        // quick input.
        m_task.taskListFocus().requestFocus();
        return true;
    }
    // Qt delivers the first press of a double click as an ordinary press, so the branch above has
    // already run for it.
    if (event->type() == QEvent::MouseButtonDblClick) {
        m_task.startTaskInlineEdit(shown);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dorvalink::workspace
