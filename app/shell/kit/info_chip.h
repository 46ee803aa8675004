#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace dorvalink::shell {

// A tinted notice box: an icon and a text in one colour, on that colour at 8 % opacity.
class InfoChip : public QFrame {
    Q_OBJECT
public:
    InfoChip(const QString& icon, const QColor& color, const QString& text, QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }

private:
    QLabel* m_text;
};

} // namespace dorvalink::shell
