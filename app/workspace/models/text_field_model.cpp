#include "workspace/models/text_field_model.h"

namespace dorvalink::workspace {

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
    if (text == m_text && selection == m_selection && composing == m_composing)
        return;
    m_text = text;
    m_selection = selection;
    m_composing = composing;
    Q_EMIT changed();
}

} // namespace dorvalink::workspace
