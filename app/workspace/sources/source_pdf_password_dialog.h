#pragma once

// Asks the open password of a protected source PDF while it is being added. The dialog checks nothing: it
// returns what was typed, exactly (spaces kept), or none when the user leaves the file out. The caller
// tries the password and asks again, with the wrong-password note, until the file opens or is left out.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace dorvalink::shell {
class MaskedPasswordField;
}

namespace dorvalink::workspace {

class SourcePdfPasswordDialog : public QWidget {
    Q_OBJECT
public:
    SourcePdfPasswordDialog(const QString& fileName, bool showWrongPassword, QWidget* parent = nullptr);

    shell::MaskedPasswordField* passwordField() const { return m_field; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* excludeButton() const { return m_exclude; }
    QLabel* wrongPasswordLine() const { return m_wrongPassword; }
    bool isClosed() const { return m_isClosed; }

    // The confirm button and Enter: closes with the typed text; an empty field keeps the dialog open.
    void submit();

private:
    // Closes once; later calls (a second press while the dialog closes) do nothing.
    void closeWith(std::optional<QString> password);

    shell::MaskedPasswordField* m_field;
    QLabel* m_wrongPassword;
    QPushButton* m_exclude;
    QPushButton* m_confirm;
    bool m_isClosed = false;
};

// Shows the dialog over `context`'s window; a click outside does not close it. `fileName` is the last
// segment of the PDF's path.
QCoro::Task<std::optional<QString>> showSourcePdfPasswordDialog(QWidget* context, QString fileName,
                                                                bool showWrongPassword);

} // namespace dorvalink::workspace
