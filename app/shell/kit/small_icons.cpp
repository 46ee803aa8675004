/*
 * Paints small fixed-size icons and creates the folder tool icon. Both widgets look up the ambient
 * icon theme while painting, so a repaint picks up its current colour. The folder icon instead
 * gets its colour choice once, when it is made.
 */
#include "shell/kit/small_icons.h"

#include "shell/kit/app_palette.h"
#include "shell/kit/approved_icons.h"

#include <QPainter>

namespace dorvalink::shell {

MarkedIcon::MarkedIcon(const QString& icon, bool marked, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_marked(marked)
{
    setFixedSize(24, 24);
}

void MarkedIcon::setMarked(bool marked)
{
    m_marked = marked;
    update();
}

void MarkedIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The icon sits 2 in from each side (2 + 20 + 2 = 24); the mark is painted afterwards so that
    // it lies on top.
    paintAppIcon(painter, m_icon, QRectF(2, 2, 20, 20), resolvedIconColor(std::nullopt, iconThemeOf(this)),
                 palette().color(QPalette::Base));
    if (m_marked)
        paintCrossedDash(painter, size());
}

RecipeIcon::RecipeIcon(QWidget* parent) : QWidget(parent)
{
    setFixedSize(20, 20);
}

void RecipeIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRecipeIcon(painter, size(), iconThemeOf(this).color.value_or(kDefaultIconColor));
}

AppIcon* makeFolderToolIcon(bool active, QWidget* parent)
{
    // An empty colour leaves the choice to the ambient icon theme.
    return new AppIcon(QStringLiteral("folder_special_outlined"), 20.0,
                       active ? std::optional<QColor>(amberAccent()) : std::nullopt, parent);
}

} // namespace dorvalink::shell
