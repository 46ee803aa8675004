/*
 * Stacks a label, a caller-supplied input and a wrapping hint in one column, and keeps their
 * visibility and the input's accessible name in step with the setters.
 */
#include "shell/kit/labeled_field.h"

#include "shell/kit/app_palette.h"
#include "shell/kit/text_size.h"

#include <QLabel>
#include <QVBoxLayout>

namespace dorvalink::shell {

LabeledField::LabeledField(QWidget* field, QWidget* parent)
    : QWidget(parent), m_field(field), m_label(new QLabel(this)), m_supporting(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label->setBuddy(field);
    setTextStyle(m_label, TextRole::labelMedium);
    m_supporting->setWordWrap(true);
    m_supporting->setStyleSheet(QStringLiteral("color:%1").arg(appPaletteOf(this).faintText.name()));
    setTextStyle(m_supporting, TextRole::bodySmall);
    // Hidden until setSupportingText gets a non-empty text, so the column reserves no row or
    // spacing for it.
    m_supporting->hide();
    field->setMinimumHeight(34);
    column->addWidget(m_label);
    column->addWidget(field);
    column->addWidget(m_supporting);
}

void LabeledField::setLabel(const QString& label)
{
    m_label->setText(label);
    // An empty label gives up its row too, and the accessible name below becomes empty with it.
    m_label->setVisible(!label.isEmpty());
    m_field->setAccessibleName(label);
}

void LabeledField::setSupportingText(const QString& text)
{
    m_supporting->setText(text);
    m_supporting->setVisible(!text.isEmpty());
}

} // namespace dorvalink::shell
