/*
 * Keeps a text widget and a TextFieldModel, or a widget and a FocusNodeModel, in step through
 * helper objects that are children of the widget. A widget signal leads to report(), which reads
 * text, selection and composing range afresh and sends them to the model as one value. The model's
 * changed() leads to follow(), which writes to the widget only when the texts differ, so a report
 * does not echo back. Focus events are caught by an event filter and passed on, while the model's
 * focus requests act on the widget directly.
 */
#include "workspace/models/field_binding.h"

#include "shell/kit/composition_tracker.h"
#include "workspace/models/focus_node_model.h"
#include "workspace/models/text_field_model.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

// Without an active composition this gives the default {-1, -1}, which the model reads as no
// composing range.
TextRange composingOf(QWidget* field)
{
    const shell::CompositionRange range = shell::CompositionTracker::of(field)->composingRange();
    return range.isActive() ? TextRange{range.start, range.end} : TextRange{};
}

// Widget → model after every change; model → widget when the state changed the model itself.
template <typename Field>
class TextBinding : public QObject {
public:
    // The model's text wins at the start: it is written before the signals are connected. The
    // report() that follows then gives the model the widget's actual caret and composing range. If
    // the texts already match, the widget's caret replaces the selection the model held.
    TextBinding(Field* field, TextFieldModel& model, std::function<void()> onUserEdit)
        : QObject(field), m_field(field), m_model(&model), m_onUserEdit(std::move(onUserEdit))
    {
        if (text() != model.text())
            setWidgetText(model.text());
        report();
        connect(shell::CompositionTracker::of(field), &shell::CompositionTracker::compositionChanged, this,
                &TextBinding::report);
        connect(&model, &TextFieldModel::changed, this, &TextBinding::follow);
    }

    void report()
    {
        // While setWidgetText() is at work the widget emits signals with its caret not yet placed;
        // reporting then would overwrite the model's selection with that passing state.
        if (m_following || !m_model)
            return;
        // Compared before setValue(), since afterwards the texts are equal. A caret move or a
        // composition change alone leaves this false and does not count as a user edit.
        const bool edited = m_model->text() != text();
        m_model->setValue(text(), selection(), composingOf(m_field));
        if (edited && m_onUserEdit)
            m_onUserEdit();
    }

private:
    // Also runs when report() itself changed the model; the texts match then and it stops. For the
    // same reason a selection that the state changes without changing the text does not move the
    // widget's caret.
    void follow()
    {
        if (!m_model || m_model->text() == text())
            return;
        setWidgetText(m_model->text());
    }

    // The widget takes the model's text with its caret or selection (the end when the model has none).
    void setWidgetText(const QString& value)
    {
        // The flag also keeps report() from assigning the model's string while `value` still
        // refers to it.
        m_following = true;
        const int length = int(value.size());
        const TextRange range = m_model->selection();
        // A negative bound means the end, and bounds past the text are cut to it: for "abc", {-1,
        // -1} and {5, 5} both put the caret at 3.
        const int anchor = std::clamp(range.start < 0 ? length : range.start, 0, length);
        const int position = std::clamp(range.end < 0 ? length : range.end, 0, length);
        if constexpr (std::is_same_v<Field, QPlainTextEdit>) {
            m_field->setPlainText(value);
            QTextCursor cursor = m_field->textCursor();
            cursor.setPosition(anchor);
            // KeepAnchor leaves the anchor where the first call put it, so the selection keeps its
            // direction.
            cursor.setPosition(position, QTextCursor::KeepAnchor);
            m_field->setTextCursor(cursor);
        } else {
            m_field->setText(value);
            // A negative length selects backwards: anchor 4 and position 1 give -3, with the caret
            // at 1. A length of 0 just places the caret.
            m_field->setSelection(anchor, position - anchor);
        }
        m_following = false;
    }

    QString text() const
    {
        if constexpr (std::is_same_v<Field, QPlainTextEdit>)
            return m_field->toPlainText();
        else
            return m_field->text();
    }

    // A plain text edit gives anchor and caret, so start can be greater than end after a backward
    // selection. A line edit gives its selection from left to right, so the direction is lost
    // there.
    TextRange selection() const
    {
        if constexpr (std::is_same_v<Field, QPlainTextEdit>) {
            const QTextCursor cursor = m_field->textCursor();
            return {cursor.anchor(), cursor.position()};
        } else {
            // selectionStart() is -1 without a selection, so the caret position takes its place;
            // the empty selected text then makes start and end equal.
            const int start = m_field->hasSelectedText() ? m_field->selectionStart() : m_field->cursorPosition();
            return {start, start + int(m_field->selectedText().size())};
        }
    }

    // A plain pointer is enough because the field owns this object; the model has its own lifetime
    // and needs the QPointer.
    Field* m_field;
    QPointer<TextFieldModel> m_model;
    std::function<void()> m_onUserEdit;
    bool m_following = false;
};

// Reports focus events to the node and carries out its requests. The widget owns this object and
// also holds it as its event filter.
class FocusBinding : public QObject {
public:
    FocusBinding(QWidget* widget, FocusNodeModel& model) : QObject(widget), m_widget(widget), m_model(&model)
    {
        widget->installEventFilter(this);
        connect(&model, &FocusNodeModel::focusRequested, this, [this] { m_widget->setFocus(Qt::OtherFocusReason); });
        connect(&model, &FocusNodeModel::unfocusRequested, this, [this] {
            if (m_widget->hasFocus())
                m_widget->clearFocus();
        });
        // The widget may already hold the focus, in which case no FocusIn event will come to say
        // so.
        model.setHasFocus(widget->hasFocus());
    }

    ~FocusBinding() override
    {
        // A widget that goes away while it holds the focus leaves the node without it.
        if (m_model && m_hadFocus)
            m_model->setHasFocus(false);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // The state decides on the focus loss by the field's composition: it must be the current one.
            shell::CompositionTracker::flushPendingReport(m_widget);
            // Kept here because the destructor runs while the widget is being destroyed and can no
            // longer ask it.
            m_hadFocus = event->type() == QEvent::FocusIn;
            if (m_model)
                m_model->setHasFocus(m_hadFocus);
        }
        // The event is only observed; returning false lets the widget handle it as usual.
        return false;
    }

private:
    QWidget* m_widget;
    QPointer<FocusNodeModel> m_model;
    bool m_hadFocus = false;
};

} // namespace

// One edit can emit both signals. The first report carries the new text and calls onUserEdit; the
// second finds the text equal and at most updates the caret.
void bindTextField(QPlainTextEdit* field, TextFieldModel& model, std::function<void()> onUserEdit)
{
    auto* binding = new TextBinding<QPlainTextEdit>(field, model, std::move(onUserEdit));
    QObject::connect(field, &QPlainTextEdit::textChanged, binding, [binding] { binding->report(); });
    QObject::connect(field, &QPlainTextEdit::cursorPositionChanged, binding, [binding] { binding->report(); });
}

void bindTextField(QLineEdit* field, TextFieldModel& model, std::function<void()> onUserEdit)
{
    auto* binding = new TextBinding<QLineEdit>(field, model, std::move(onUserEdit));
    QObject::connect(field, &QLineEdit::textChanged, binding, [binding] { binding->report(); });
    QObject::connect(field, &QLineEdit::cursorPositionChanged, binding, [binding] { binding->report(); });
    // A line edit's selection can change while its caret stays, as when everything is selected
    // with the caret already at the end.
    QObject::connect(field, &QLineEdit::selectionChanged, binding, [binding] { binding->report(); });
}

void bindFocusNode(QWidget* widget, FocusNodeModel& model)
{
    // The widget deletes the binding as its child, so the pointer is not kept.
    new FocusBinding(widget, model);
}

} // namespace dorvalink::workspace
