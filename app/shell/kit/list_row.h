#pragma once

// A row of a list the user picks one entry from: the whole row is the target, with room around its label,
// which keeps to one line as plain text, cut with an ellipsis; the row fills while the pointer is over it
// or it has the keyboard focus. The label is kept apart from the button's text, so that an "&" in data
// never becomes a keyboard shortcut.

#include <QAbstractButton>

namespace dorvalink::shell {

class ListRow : public QAbstractButton {
    Q_OBJECT
public:
    ListRow(const QString& label, const QString& automationKey, QWidget* parent = nullptr);

    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_label;
};

} // namespace dorvalink::shell
