#pragma once

// A text shown in at most a given number of lines, wrapped at word boundaries (or anywhere in a word that
// does not fit), the last line cut with an ellipsis when more would follow. Line breaks in the text are
// kept. Its height follows its width.

#include <QString>
#include <QWidget>

namespace dorvalink::shell {

class ClampedTextLabel : public QWidget {
    Q_OBJECT
public:
    ClampedTextLabel(int maxLines, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setTextColor(const QColor& color);

    // The lines the text would show at this width: each line's text, the last one cut when needed.
    QStringList visibleLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int m_maxLines;
    QString m_text;
    QColor m_color;
};

} // namespace dorvalink::shell
