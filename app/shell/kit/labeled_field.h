#pragma once

// A form field with its label above and an optional supporting text (a hint) below. The field itself is
// any input widget; the label is its buddy, so a click on it focuses the field and assistive technology
// reads it as the field's name.

#include <QWidget>

class QLabel;

namespace dorvalink::shell {

class LabeledField : public QWidget {
    Q_OBJECT
public:
    LabeledField(QWidget* field, QWidget* parent = nullptr);

    QWidget* field() const { return m_field; }
    void setLabel(const QString& label);
    // Empty hides the supporting text.
    void setSupportingText(const QString& text);

private:
    QWidget* m_field;
    QLabel* m_label;
    QLabel* m_supporting;
};

} // namespace dorvalink::shell
