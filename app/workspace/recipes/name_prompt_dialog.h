#pragma once

// The name prompt: a title, one name field, "취소" and "저장". It gives the name trimmed and never empty,
// or none when cancelled or dismissed. Enter in the field saves, except the Enter that belongs to an input
// method still composing (a Korean syllable is never cut off).

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;

namespace dorvalink::workspace {

class NamePromptDialog : public QWidget {
    Q_OBJECT
public:
    // `title` arrives in the UI language.
    NamePromptDialog(const QString& title, const QString& initialText, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    // Closes the dialog with the trimmed name; nothing when the name is empty or already submitted.
    void submit();

private:
    QLineEdit* m_field;
    bool m_submitted = false;
};

QCoro::Task<std::optional<QString>> showNamePrompt(QWidget* parent, QString title, QString initialText);

} // namespace dorvalink::workspace
