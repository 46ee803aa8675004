/*
 * Gives a QApplication a dark look in three steps: the Fusion style, a palette, then a default
 * font. The application takes ownership of the created style.
 */
#include "interim_theme.h"

#include "shell/kit/app_palette.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace dorvalink::tools {

void applyInterimTheme(QApplication& app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // setColor without a colour group sets active, inactive and disabled alike, so disabled text
    // keeps the normal text colour.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    palette.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Button, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::PlaceholderText, QColor(0xA3, 0xA3, 0xA3));
    palette.setColor(QPalette::Highlight, shell::amberAccent());
    palette.setColor(QPalette::HighlightedText, Qt::black);
    app.setPalette(palette);
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    // A pixel size, unlike a point size, does not scale with the screen's DPI.
    font.setPixelSize(13);
    app.setFont(font);
}

} // namespace dorvalink::tools
