/*
 * Draws one library row and turns its mouse and key events into calls on the panel state, reached
 * through the place the row sits in. The state decides what is selected and what is in edit; the
 * row mirrors it, so refreshState has to run after such a change to update the box, the ink and
 * the editor. showItem binds the widget to another item and ends in that same refresh. Editors are
 * built on demand, bound to text and focus models that belong to the state, and heightChanged
 * tells the surroundings to lay the row out again.
 */
#include "workspace/library/library_row_widget.h"

#include "localization/korean_translation.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/composition_tracker.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/removable_chip.h"
#include "shell/kit/text_editing.h"
#include "shell/kit/text_size.h"
#include "shell/kit/translated_texts.h"
#include "shell/kit/watermark_text_box.h"
#include "workspace/models/field_binding.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

const QColor kSelectedOutline(0xFE, 0xB7, 0x1B);
const QColor kOutline(0x5A, 0x5A, 0x5A);

// Takes the widget out of the layout or of the layouts nested in it.
void removeFromLayout(QLayout* layout, QWidget* widget)
{
    // An item that holds a widget or a spacer gives a null layout, which ends the recursion here.
    if (layout == nullptr)
        return;
    layout->removeWidget(widget);
    for (int i = 0; i < layout->count(); ++i)
        removeFromLayout(layout->itemAt(i)->layout(), widget);
}
const QColor kDropFrame(0x3B, 0x82, 0xF6);
constexpr int kMinimumRowHeight = 34;

// The root column has no value and gets the fixed name `library-column-__groups__`; a column `g1`
// gives `library-column-g1`.
QString columnBoxKey(const LibraryColumn& column)
{
    return QStringLiteral("library-column-") + (column ? *column : QStringLiteral("__groups__"));
}

// Control and Meta set the same flag. On macOS Qt reports Command as Control and the Control key
// as Meta, so either key works there too.
LibraryModifiers modifiersOf(const QInputEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    return {bool(held & Qt::ShiftModifier), bool(held & (Qt::ControlModifier | Qt::MetaModifier))};
}

} // namespace

void showInkOfSelectionFill(QLabel* label, const QList<shell::AppIcon*>& icons, bool filled)
{
    // Stays empty when unfilled: the icons then get no colour and the label an empty style sheet,
    // which takes the earlier override back.
    const std::optional<QColor> ink =
        filled ? std::optional<QColor>(label->palette().color(QPalette::HighlightedText)) : std::nullopt;
    for (shell::AppIcon* icon : icons)
        icon->setColor(ink);
    // Given as a style sheet: under the application's style sheet a label's own palette is not reliably kept.
    label->setStyleSheet(ink ? QStringLiteral("QLabel{color:%1}").arg(ink->name()) : QString());
}

// The row's box: the outline of an entry, the fill of a selected group, the blue frame of a drop target.
class LibraryRowBox : public QWidget {
public:
    LibraryRowBox(bool isGroup, QWidget* parent) : QWidget(parent), m_isGroup(isGroup) {}

    void setLook(bool selected, bool dropHover)
    {
        // Repaints only on a real change, so refreshState can call this each time it runs.
        if (selected == m_selected && dropHover == m_dropHover)
            return;
        m_selected = selected;
        m_dropHover = dropHover;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the centre of the 1-pixel pen in the middle of the outermost
        // pixels: a box 100 wide is framed from 0.5 to 99.5, and the stroke stays inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_isGroup) {
            if (m_selected) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(palette().color(QPalette::Highlight));
                painter.drawRoundedRect(box, 6, 6);
            }
        } else {
            painter.setPen(QPen(m_selected ? kSelectedOutline : kOutline, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 6, 6);
        }
        // Drawn last, so it lies over the outline or the fill. The second inset of 0.5 puts the
        // centre of the 2-pixel pen 1 pixel from the edge, and the stroke covers the outer 2
        // pixels without being clipped.
        if (m_dropHover) {
            painter.setPen(QPen(kDropFrame, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
    }

private:
    bool m_isGroup;
    bool m_selected = false;
    bool m_dropHover = false;
};

// The kind of row is fixed here, since it decides between a chevron and a removable chip; a
// recycled row can therefore change its item but not its kind. The place is kept by reference and
// has to outlive the row.
LibraryRowWidget::LibraryRowWidget(LibraryRowPlace& place, bool isGroup, QWidget* parent)
    : QWidget(parent), m_place(place), m_isGroup(isGroup)
{
    m_box = new LibraryRowBox(isGroup, this);
    m_box->setObjectName(columnBoxKey(place.column()));
    auto* content = new QHBoxLayout(m_box);
    content->setContentsMargins(10, 8, 10, 8);
    content->setSpacing(8);
    m_icon = new shell::AppIcon(isGroup ? QStringLiteral("folder_outlined") : QStringLiteral("text_fields"), 16.0,
                                std::nullopt, m_box);
    content->addWidget(m_icon, 0, Qt::AlignTop);
    m_label = new QLabel(m_box);
    // By default a label guesses the format, and a watermark text that looks like HTML would be
    // rendered as markup.
    m_label->setTextFormat(Qt::PlainText);
    shell::setTextSize(m_label, 13);
    content->addWidget(m_label, 1);
    if (isGroup) {
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // one line, cut by the column
        m_chevron = new shell::AppIcon(QStringLiteral("chevron_right"), 16.0, std::nullopt, m_box);
        content->addWidget(m_chevron, 0, Qt::AlignVCenter);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (isGroup) {
        layout->addWidget(m_box);
    } else {
        m_chip = new shell::RemovableChip(
            m_box,
            [this] {
                // Reads the item at the time of the click, because the row may have been given
                // another one since the chip was built.
                if (m_item)
                    state().runDetached(state().removeRow(*m_item, m_place.column()));
            },
            QString(), this);
        (new shell::TranslatedTexts(m_chip))->setToolTip(m_chip->removeButton(), QStringLiteral("제거"));
        layout->addWidget(m_chip);
    }
}

WatermarkLibraryPanelState& LibraryRowWidget::state() const
{
    return m_place.state();
}

void LibraryRowWidget::showItem(const data::LibraryItemRef& item, int index)
{
    // Compared before m_item is overwritten. Only a different item drops the pending press and the
    // drag opacity; showing the same item again, as a rebuild during a drag may do, keeps both.
    const bool sameItem = m_item == item;
    m_item = item;
    m_index = index;
    setObjectName(libraryRowKey(m_place.column(), item));
    if (!sameItem) {
        m_selectOnRelease = false;
        m_pressPoint.reset();
        setDragSource(false);
    }
    const QString label = state().rowLabel(item);
    if (m_isGroup)
        m_label->setText(m_label->fontMetrics().elidedText(label, Qt::ElideRight, qMax(0, m_label->width())));
    else
        m_label->setText(label);
    // A group's name may be cut, so the tooltip holds it in full; an entry's label already shows
    // the whole text.
    m_label->setToolTip(m_isGroup ? label : QString());
    refreshState();
}

// Asks about this column as well as the item, so an entry that is also listed in another column
// keeps its label there. A row without an item is not in edit.
bool LibraryRowWidget::isInEdit() const
{
    return m_item && state().isRowInEdit(m_place.column(), *m_item);
}

void LibraryRowWidget::refreshState()
{
    if (!m_item)
        return;
    const bool selected = state().isRowSelected(m_place.column(), *m_item);
    // The drop hover is known only to the row, so it is handed on again here; otherwise a change
    // of selection would wipe the blue frame.
    m_box->setLook(selected, m_hoveredForDrop);
    showOnFill(m_isGroup && selected);
    showEditor(isInEdit());
    if (m_isGroup && !isInEdit()) // the label's width is known now: cut the name to it
        m_label->setText(m_label->fontMetrics().elidedText(state().rowLabel(*m_item), Qt::ElideRight,
                                                           qMax(0, m_label->width())));
}

void LibraryRowWidget::showOnFill(bool filled)
{
    // Setting a style sheet makes Qt restyle the label, so refreshes that leave the fill as it was
    // stop here.
    if (filled == m_onFill)
        return;
    m_onFill = filled;
    QList<shell::AppIcon*> icons{m_icon};
    if (m_chevron)
        icons.append(m_chevron);
    showInkOfSelectionFill(m_label, icons, filled);
}

// Goes straight to the box, so a drag passing over the rows leaves editors and labels alone.
// Without an item only the flag is stored, and the next refreshState applies it.
void LibraryRowWidget::setDropHover(bool hovered)
{
    m_hoveredForDrop = hovered;
    if (m_item)
        m_box->setLook(state().isRowSelected(m_place.column(), *m_item), hovered);
}

void LibraryRowWidget::setDragSource(bool dragged)
{
    if (dragged) {
        // The widget owns its graphics effect: setting another one, or null as below, deletes the
        // one before.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.4);
        setGraphicsEffect(effect);
    } else {
        setGraphicsEffect(nullptr);
    }
}

// ---- Editors ----------------------------------------------------------------------------------------------------

void LibraryRowWidget::showEditor(bool show)
{
    // The guarded editor pointers are the only record of whether an editor is on screen. One that
    // is already there is kept and has just its error refreshed, since building it anew would lose
    // the cursor and the focus.
    const bool shown = m_textEditor || m_nameEditor;
    if (show == shown) {
        if (show)
            refreshError();
        return;
    }
    if (!show) {
        removeEditor();
        return;
    }
    if (m_isGroup)
        buildNameEditor();
    else
        buildTextEditor();
}

// Reached through showEditor from refreshState, which returns early without an item; that is why
// m_item is dereferenced unchecked. The editor is bound to the state's controller and focus node,
// so the text being typed lives in the state and not in this widget.
void LibraryRowWidget::buildTextEditor()
{
    WatermarkLibraryPanelState& panel = state();
    auto* editor = new shell::GrowingTextEdit(m_box);
    editor->setObjectName(QStringLiteral("library-edit-") + m_item->id);
    shell::setTextSize(editor, 13);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;border:none}"));
    bindTextField(editor, panel.textEditController);
    bindFocusNode(editor, panel.textEditFocus);
    shell::CompositionTracker* composition = shell::CompositionTracker::of(editor);
    new shell::KeyEventScope(editor, [this, editor, composition](QKeyEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return shell::KeyEventResult::ignored;
        if (event->key() == Qt::Key_Escape) {
            state().endContactTextEdit();
            return shell::KeyEventResult::handled;
        }
        if (!shell::isEnterKey(event))
            return shell::KeyEventResult::ignored;
        // Repeats of a held Enter, and an Enter the tracker claims for the input method, are
        // consumed without effect. Otherwise confirming a syllable that is still being composed
        // would commit the edit.
        if (event->isAutoRepeat() || composition->takeEnterForInputMethod(event))
            return shell::KeyEventResult::handled;
        if (event->modifiers() & Qt::ShiftModifier)
            shell::insertNewlineAtSelection(editor);
        else
            state().commitContactTextEdit();
        return shell::KeyEventResult::handled;
    });
    // Sent on each change of the text, even when the number of lines stays the same.
    connect(editor, &shell::GrowingTextEdit::textChanged, this, &LibraryRowWidget::heightChanged);
    m_textEditor = editor;

    auto* error = new QLabel(m_box);
    error->setObjectName(QStringLiteral("library-edit-error-") + m_item->id);
    error->setWordWrap(true);
    shell::setTextSize(error, 12);
    error->setStyleSheet(QStringLiteral("QLabel{color:%1}").arg(shell::themeColorsOf(this).error.name()));
    m_error = error;

    auto* content = static_cast<QHBoxLayout*>(m_box->layout());
    // Editor and error share a nested column that takes the label's slot and its stretch of 1. The
    // label is hidden but stays in the layout, so it keeps marking the slot for the next editor.
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(editor);
    column->addWidget(error);
    content->insertLayout(content->indexOf(m_label), column, 1);
    m_label->hide();
    refreshError();
    // Hidden for the length of the edit; removeEditor shows it again.
    if (m_chip)
        m_chip->removeButton()->hide();
    Q_EMIT heightChanged();
}

// The group's counterpart of buildTextEditor, with the same precondition on m_item. It has a
// single line and no error label, so the editor goes directly into the row's layout in front of
// the hidden label.
void LibraryRowWidget::buildNameEditor()
{
    WatermarkLibraryPanelState& panel = state();
    auto* editor = new QLineEdit(m_box);
    editor->setObjectName(QStringLiteral("library-group-edit-") + m_item->id);
    editor->setFrame(false);
    // Borderless and as tall as the label it replaces, on the field colour of the application's line edits.
    editor->setStyleSheet(QStringLiteral("QLineEdit{border:none;padding:0 6px}"));
    editor->setPlaceholderText(WatermarkLibraryPanelState::defaultGroupName());
    shell::setTextSize(editor, 13);
    bindTextField(editor, panel.renameController);
    bindFocusNode(editor, panel.renameFocus);
    shell::CompositionTracker* composition = shell::CompositionTracker::of(editor);
    new shell::KeyEventScope(editor, [this, composition](QKeyEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return shell::KeyEventResult::ignored;
        if (event->key() == Qt::Key_Escape) {
            // Escape calls the same operation as Enter, only with both flags set, while the text
            // editor has a separate call for ending without a commit.
            state().commitGroupRename(true, true);
            return shell::KeyEventResult::handled;
        }
        if (!shell::isEnterKey(event))
            return shell::KeyEventResult::ignored;
        // Enter is consumed in any case, but commits only on a first press that the input method
        // has not claimed.
        if (!event->isAutoRepeat() && !composition->takeEnterForInputMethod(event))
            state().commitGroupRename();
        return shell::KeyEventResult::handled;
    });
    // With the editor as receiver the connection ends when the editor is deleted, so repeated
    // renames in a recycled row don't pile up connections.
    connect(&panel, &WatermarkLibraryPanelState::renameTextSelectionRequested, editor, &QLineEdit::selectAll);
    m_nameEditor = editor;
    auto* content = static_cast<QHBoxLayout*>(m_box->layout());
    content->insertWidget(content->indexOf(m_label), editor, 1);
    m_label->hide();
    Q_EMIT heightChanged();
}

void LibraryRowWidget::removeEditor()
{
    // The editor may be the widget whose event led here (its focus loss commits the edit): it leaves the
    // layout and the screen now and is deleted once that event has returned.
    auto* content = static_cast<QHBoxLayout*>(m_box->layout());
    for (QWidget* widget : {static_cast<QWidget*>(m_textEditor), static_cast<QWidget*>(m_nameEditor),
                            static_cast<QWidget*>(m_error)}) {
        if (!widget)
            continue;
        removeFromLayout(content, widget);
        widget->hide();
        widget->deleteLater();
    }
    // Cleared now, because the widgets live on until deleteLater takes effect and showEditor would
    // still take them for a shown editor.
    m_textEditor.clear();
    m_nameEditor.clear();
    m_error.clear();
    if (content) {
        // The text editor leaves its emptied column behind. The loop runs backwards so that taking
        // an item out doesn't shift those still to be visited, and takeAt hands over ownership,
        // hence the delete.
        for (int i = content->count() - 1; i >= 0; --i) {
            if (QLayout* nested = content->itemAt(i)->layout(); nested && nested->count() == 0)
                delete content->takeAt(i);
        }
    }
    m_label->show();
    if (m_chip)
        m_chip->removeButton()->show();
    Q_EMIT heightChanged();
}

void LibraryRowWidget::refreshError()
{
    if (!m_error)
        return;
    const std::optional<QString>& error = state().textEditError;
    m_error->setText(error ? shell::translateForState(*error) : QString());
    // Asks whether the label would show if the row did. isVisible would be false in a row that is
    // off screen, and an unchanged error would then signal a new height on each refresh.
    const bool wasShown = m_error->isVisibleTo(this);
    m_error->setVisible(error.has_value());
    if (wasShown != error.has_value())
        Q_EMIT heightChanged();
}

QSize LibraryRowWidget::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // A layout height of 30 becomes 34, while a text of several lines with a height of 70 keeps
    // it.
    hint.setHeight(qMax(kMinimumRowHeight, hint.height()));
    return hint;
}

// ---- Pointer -----------------------------------------------------------------------------------------------------

void LibraryRowWidget::mousePressEvent(QMouseEvent* event)
{
    // During an edit the row does not act on the press, so clicking beside the editor neither
    // selects nor starts a drag.
    if (!m_item || isInEdit()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    const LibraryModifiers modifiers = modifiersOf(event);
    // Handled at once and without setting m_pressPoint, so a right press begins no drag of its
    // own.
    if (event->button() == Qt::RightButton) {
        state().runDetached(state().rightClickRow(*m_item, m_place.column(), m_place.columnIndex(), modifiers,
                                          event->globalPosition().toPoint()));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPoint = event->position().toPoint();
    m_dragStarted = false;
    // Control is also the copy modifier of a drag: its press waits for the release.
    m_selectOnRelease = modifiers.commandOrControl && !modifiers.shift;
    // A plain or Shift press selects right away, so the selection has changed before a drag can
    // ask for its payload. Control together with Shift is treated like Shift and does not wait
    // either.
    if (!m_selectOnRelease)
        state().selectLibraryItem(*m_item, m_place.column(), m_place.columnIndex(), modifiers);
}

void LibraryRowWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_item || !m_pressPoint || m_dragStarted || !(event->buttons() & Qt::LeftButton) || isInEdit())
        return;
    // Measured as horizontal plus vertical distance: with a start distance of 10, a move of 6 and
    // 3 is still a click, while 6 and 4 starts the drag.
    if ((event->position().toPoint() - *m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragStarted = true;
    // The payload and the hot spot are copied to locals and the press is cleared before the drag
    // starts, because no member may be touched after startRowDrag.
    const data::LibraryDragPayload payload = state().dragPayloadForRow(*m_item, m_place.column());
    const QPoint hotSpot = *m_pressPoint;
    m_pressPoint.reset();
    m_place.dragHost().startRowDrag(this, payload, hotSpot); // `this` may be gone afterwards
}

void LibraryRowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the fields it depends on are cleared. A drag that has started cancels the
    // postponed selection, and the modifiers passed on below are those held at the release, not at
    // the press.
    const bool select = m_selectOnRelease && !m_dragStarted && event->button() == Qt::LeftButton;
    m_selectOnRelease = false;
    m_pressPoint.reset();
    m_dragStarted = false;
    if (select && m_item)
        state().selectLibraryItem(*m_item, m_place.column(), m_place.columnIndex(), modifiersOf(event));
}

// Qt sends this in place of the second press, so the first click has already selected the row.
// m_selectOnRelease is false by now, and the release that follows selects nothing more.
void LibraryRowWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_item || event->button() != Qt::LeftButton || isInEdit()) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    state().addRowToTask(*m_item, m_place.column());
}

} // namespace dorvalink::workspace
