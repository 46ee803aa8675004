/*
 * Draws icons by identifier, either as a widget or as a QIcon for buttons and menus. Both routes
 * end in paintAppIcon, which tries the approved outline first and falls back to the icon font. A
 * widget takes whatever size, colour and opacity it lacks from its ancestors, where setIconTheme
 * stores them as dynamic properties. It looks them up again at each paint and size query, so it
 * holds no copy of the theme that could go stale. A QIcon has no ancestors to ask and keeps the
 * colour it was made with.
 */
#include "shell/kit/app_icon.h"

#include "shell/kit/approved_icons.h"
#include "shell/kit/material_icon_font.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

namespace dorvalink::shell {

namespace {

constexpr auto kIconSizeProperty = "dorvalinkIconSize";
constexpr auto kIconColorProperty = "dorvalinkIconColor";
constexpr auto kIconOpacityProperty = "dorvalinkIconOpacity";

// Keeps the identifier and colour instead of a finished picture, so the icon is drawn anew at
// whatever size is requested.
class AppIconEngine : public QIconEngine {
public:
    AppIconEngine(QString identifier, QColor color) : m_identifier(std::move(identifier)), m_color(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        // Disabled mode drops the icon's own colour for the application's disabled text colour;
        // the other modes all draw alike.
        const QColor color = mode == QIcon::Disabled ? palette.color(QPalette::Disabled, QPalette::WindowText) : m_color;
        const double side = qMin(rect.width(), rect.height());
        // The icon stays square and centred: a 24 by 16 rectangle gives a 16 pixel square from x 4
        // to x 20.
        QRectF square(0, 0, side, side);
        square.moveCenter(QRectF(rect).center());
        paintAppIcon(*painter, m_identifier, square, color, palette.color(QPalette::Base));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap starts with undefined pixels, so without this fill noise would show around
        // the icon.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new AppIconEngine(m_identifier, m_color); }

private:
    QString m_identifier;
    QColor m_color;
};

} // namespace

void setIconTheme(QWidget* container, const IconTheme& theme)
{
    // An invalid QVariant removes the dynamic property, so an unset field clears an earlier value
    // and the lookup goes on to the next ancestor.
    container->setProperty(kIconSizeProperty, theme.size ? QVariant(*theme.size) : QVariant());
    container->setProperty(kIconColorProperty, theme.color ? QVariant(*theme.color) : QVariant());
    container->setProperty(kIconOpacityProperty, theme.opacity ? QVariant(*theme.opacity) : QVariant());
}

IconTheme iconThemeOf(const QWidget* widget)
{
    IconTheme theme;
    // Each field is resolved on its own and the nearest widget wins, starting with the widget
    // itself: a size from an inner container can join a colour from an outer one. The walk does
    // not stop at a window, so a dialog's icons can inherit from its parent window.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!theme.size && w->property(kIconSizeProperty).isValid())
            theme.size = w->property(kIconSizeProperty).toDouble();
        if (!theme.color && w->property(kIconColorProperty).isValid())
            theme.color = w->property(kIconColorProperty).value<QColor>();
        if (!theme.opacity && w->property(kIconOpacityProperty).isValid())
            theme.opacity = w->property(kIconOpacityProperty).toDouble();
    }
    return theme;
}

double resolvedIconSize(std::optional<double> size, const IconTheme& theme)
{
    return size.value_or(theme.size.value_or(24.0));
}

QColor resolvedIconColor(std::optional<QColor> color, const IconTheme& theme)
{
    QColor resolved = color.value_or(theme.color.value_or(kDefaultIconColor));
    resolved.setAlphaF(static_cast<float>(theme.opacity.value_or(1.0)));
    return resolved;
}

void paintAppIcon(QPainter& painter, const QString& identifier, const QRectF& area, const QColor& color,
                  const QColor& knockoutColor)
{
    if (const IconOutline* outline = approvedIconOutline(identifier)) {
        painter.save();
        // The outline gets only a width and no position, so the origin moves to the area's corner,
        // and restore() undoes that for the caller.
        painter.translate(area.topLeft());
        paintApprovedIcon(painter, *outline, area.width(), color, knockoutColor);
        painter.restore();
        return;
    }
    MaterialIconFont::instance().paint(painter, identifier, area, color);
}

AppIcon::AppIcon(QString identifier, std::optional<double> size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), m_identifier(std::move(identifier)), m_size(size), m_color(std::move(color))
{
    setObjectName(QStringLiteral("app-icon-") + m_identifier);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass through to the widget underneath, so an icon placed on a button does not swallow
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIcon::setIdentifier(const QString& identifier)
{
    m_identifier = identifier;
    // A repaint is enough, because the size hint does not depend on the identifier.
    update();
}

void AppIcon::setColor(std::optional<QColor> color)
{
    m_color = std::move(color);
    update();
}

double AppIcon::side() const
{
    return resolvedIconSize(m_size, iconThemeOf(this));
}

QColor AppIcon::paintColor() const
{
    return resolvedIconColor(m_color, iconThemeOf(this));
}

bool AppIcon::isApproved() const
{
    return approvedIconOutline(m_identifier) != nullptr;
}

QSize AppIcon::sizeHint() const
{
    // Rounds up so that a fractional size is not cut off: 18.5 asks for 19 pixels, while painting
    // still uses 18.5.
    const int s = qCeil(side());
    return {s, s};
}

void AppIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double s = side();
    QRectF square(0, 0, s, s);
    square.moveCenter(QRectF(rect()).center());
    paintAppIcon(painter, m_identifier, square, paintColor(), palette().color(QPalette::Base));
}

QIcon makeAppIcon(const QString& identifier, const QColor& color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new AppIconEngine(identifier, color));
}

} // namespace dorvalink::shell
