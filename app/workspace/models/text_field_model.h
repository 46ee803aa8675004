#pragma once

// The state side of a text field: its text, the caret or selection and the range an input method is still
// composing. The screen state owns these models and reads them; the panel's widget mirrors one both ways.

#include <QObject>
#include <QString>

namespace dorvalink::workspace {

struct TextRange {
    int start = -1;
    int end = -1;

    bool isValid() const { return start >= 0 && end >= start; }
    bool isEmpty() const { return start == end; }
    bool operator==(const TextRange&) const = default;
};

class TextFieldModel : public QObject {
    Q_OBJECT

public:
    explicit TextFieldModel(QString text = {}, QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    const TextRange& selection() const { return m_selection; }
    // The part an input method is still composing; invalid when none.
    const TextRange& composing() const { return m_composing; }
    bool isComposing() const { return m_composing.isValid() && !m_composing.isEmpty(); }

    // Replaces the text; the caret goes to the end and no composition remains.
    void setText(const QString& text);
    // The whole value at once, as a widget reports it.
    void setValue(const QString& text, TextRange selection, TextRange composing);
    // Empties the field with the caret at 0 and no composing range.
    void clear() { setValue({}, {0, 0}, {}); }
    // Replaces the selection (or inserts at the caret; at the end without one) with a line break; the caret
    // follows it and no composition remains.
    void insertNewlineAtSelection();

Q_SIGNALS:
    // Any part of the value changed (text, selection or composition).
    void changed();

private:
    QString m_text;
    TextRange m_selection;
    TextRange m_composing;
};

} // namespace dorvalink::workspace
