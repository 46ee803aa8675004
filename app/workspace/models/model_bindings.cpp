/*
 * Connects a text edit and its model with two lambdas, one for each direction, and a focus widget
 * with its node. Both lambdas share a flag that is up while either one writes, so the signals
 * caused by a write do not start the opposite one. The connections use the widget as their context
 * and end with it.
 */
#include "workspace/models/model_bindings.h"

#include "shell/kit/composition_tracker.h"
#include "workspace/models/focus_node_model.h"
#include "workspace/models/text_field_model.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

namespace dorvalink::workspace {

namespace {

// Passes FocusIn and FocusOut on to the node without consuming them. It reports events only, so
// the node keeps its present value until the first one arrives.
class FocusReporter : public QObject {
public:
    FocusReporter(QWidget* widget, FocusNodeModel& model) : QObject(widget), m_model(&model)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (m_model && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            m_model->setHasFocus(event->type() == QEvent::FocusIn);
        return false;
    }

private:
    QPointer<FocusNodeModel> m_model;
};

// The anchor comes first, so start is greater than end after a backward selection.
TextRange selectionOf(const QPlainTextEdit* field)
{
    const QTextCursor cursor = field->textCursor();
    return {cursor.anchor(), cursor.position()};
}

TextRange composingOf(QPlainTextEdit* field)
{
    const shell::CompositionRange range = shell::CompositionTracker::of(field)->composingRange();
    return range.isActive() ? TextRange{range.start, range.end} : TextRange{};
}

} // namespace

void bindTextField(QPlainTextEdit* field, TextFieldModel& model, std::function<void()> onUserEdit)
{
    // The model may be destroyed before the field; the pointer then turns null and the lambdas do
    // nothing.
    const QPointer<TextFieldModel> bound(&model);
    // Each connection stores its own copy of a lambda, so the flag sits behind a shared pointer
    // for all copies to see the same value.
    auto mirroring = std::make_shared<bool>(false);
    const auto report = [field, bound, mirroring, onUserEdit] {
        if (*mirroring || !bound)
            return;
        // Taken before setValue(), which makes the texts equal. The callback runs after the flag
        // is down again, so a text it puts into the model still reaches the field.
        const bool textChanged = bound->text() != field->toPlainText();
        *mirroring = true;
        bound->setValue(field->toPlainText(), selectionOf(field), composingOf(field));
        *mirroring = false;
        if (textChanged && onUserEdit)
            onUserEdit();
    };
    const auto follow = [field, bound, mirroring] {
        // A change of the model's selection alone stops here, because only a differing text is
        // written to the field.
        if (*mirroring || !bound || bound->text() == field->toPlainText())
            return;
        *mirroring = true;
        field->setPlainText(bound->text());
        QTextCursor cursor = field->textCursor();
        // Negative bounds mean the end of the text, and larger ones are cut to its length, since
        // the cursor needs positions inside the document.
        const int length = int(bound->text().size());
        const TextRange selection = bound->selection();
        cursor.setPosition(std::clamp(selection.start < 0 ? length : selection.start, 0, length));
        cursor.setPosition(std::clamp(selection.end < 0 ? length : selection.end, 0, length), QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
        *mirroring = false;
    };
    QObject::connect(field, &QPlainTextEdit::textChanged, field, report);
    QObject::connect(field, &QPlainTextEdit::cursorPositionChanged, field, report);
    QObject::connect(shell::CompositionTracker::of(field), &shell::CompositionTracker::compositionChanged, field, report);
    QObject::connect(&model, &TextFieldModel::changed, field, follow);
    // Brings the model's present text into the field; nothing is written when they already match.
    follow();
}

void bindFocusNode(QWidget* widget, FocusNodeModel& model)
{
    new FocusReporter(widget, model);
    QObject::connect(&model, &FocusNodeModel::focusRequested, widget, [widget] { widget->setFocus(Qt::OtherFocusReason); });
    QObject::connect(&model, &FocusNodeModel::unfocusRequested, widget, [widget] {
        if (widget->hasFocus())
            widget->clearFocus();
    });
}

} // namespace dorvalink::workspace
