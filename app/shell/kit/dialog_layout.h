#pragma once

// The inside of an app dialog: a title row (an optional icon before a bold title), the body, an error line
// that shows only while it has a text, and the action buttons at the bottom right, in the order added.
// Dialogs build their content into it and hand it to their AppDialogRoute.

#include "shell/kit/app_button.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace dorvalink::shell {

class AppDialogLayout : public QWidget {
    Q_OBJECT
public:
    // `contentWidth` fixes the width of the whole content, as the dialog's design gives it; where the button
    // labels of a language need more room in their row, the content widens to them rather than cut them.
    AppDialogLayout(const QString& icon, const QString& title, int contentWidth, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    QLabel* titleLabel() const { return m_title; }

    // A muted paragraph of our own text, wrapped.
    QLabel* addParagraph(const QString& text);
    // The error line, placed where it is called (at the end of the body by default); hidden while empty.
    QLabel* errorLabel();
    void setError(const QString& text);

    QPushButton* addButton(const QString& label, AppButtonVariant variant, const QString& automationKey = {});
    // A text button that closes the dialog without a result (cancel, close).
    QPushButton* addCloseButton(const QString& label, const QString& automationKey = {});

protected:
    bool event(QEvent* event) override;

private:
    void fitWidthToButtons();

    int m_designWidth;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
    QLabel* m_title;
    QLabel* m_error = nullptr;
};

// A muted, wrapped label of plain text (explanations, subtitles).
QLabel* makeMutedLabel(const QString& text, QWidget* parent);

// A label for text that comes from data (file names, library texts, values read from a file): shown as
// plain text on one line, cut with an ellipsis to the width it gets.
class PlainTextLine : public QWidget {
    Q_OBJECT
public:
    explicit PlainTextLine(const QString& text = {}, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace dorvalink::shell
