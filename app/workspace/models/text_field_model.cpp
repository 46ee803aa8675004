/*
 * Holds the field's value and sends each change through setValue(), which stores all three parts
 * before a single changed(), so listeners see them in agreement.
 */
#include "workspace/models/text_field_model.h"

#include <algorithm>

namespace dorvalink::workspace {

// The selection takes its length from m_text, not from the moved-from parameter. This relies on
// m_text being declared before m_selection.
TextFieldModel::TextFieldModel(QString text, QObject* parent)
    : QObject(parent), m_text(std::move(text)), m_selection{int(m_text.size()), int(m_text.size())}
{
}

void TextFieldModel::setText(const QString& text)
{
    setValue(text, {int(text.size()), int(text.size())}, {});
}

void TextFieldModel::setValue(const QString& text, TextRange selection, TextRange composing)
{
    // An identical value emits nothing, which ends the round trip between widget and model.
    if (text == m_text && selection == m_selection && composing == m_composing)
        return;
    m_text = text;
    m_selection = selection;
    m_composing = composing;
    Q_EMIT changed();
}

void TextFieldModel::insertNewlineAtSelection()
{
    const int length = int(m_text.size());
    int start = length;
    int end = length;
    if (m_selection.start >= 0 && m_selection.end >= 0) {
        // Orders a backward selection and cuts it to the text: "abcd" with {3, 1} gives 1 and 3,
        // so the result is "a\nd" with the caret at 2.
        start = std::min({m_selection.start, m_selection.end, length});
        end = std::min(std::max(m_selection.start, m_selection.end), length);
    }
    QString text = m_text;
    text.replace(start, end - start, QStringLiteral("\n"));
    setValue(text, {start + 1, start + 1}, {});
}

} // namespace dorvalink::workspace
