#pragma once

// The icon element used everywhere in the screens: the app's own outline for an approved identifier,
// otherwise the standard Material icon of that name.

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

namespace dorvalink::shell {

inline const QColor kDefaultIconColor{0x9E, 0x9E, 0x9E};

// The ambient icon theme: set on a container, read by every AppIcon inside it.
struct IconTheme {
    std::optional<double> size;
    std::optional<QColor> color;
    std::optional<double> opacity;
};

void setIconTheme(QWidget* container, const IconTheme& theme);
IconTheme iconThemeOf(const QWidget* widget);

double resolvedIconSize(std::optional<double> size, const IconTheme& theme);
// The given colour, else the theme's, else grey; its alpha is replaced by the theme's opacity (1 without one).
QColor resolvedIconColor(std::optional<QColor> color, const IconTheme& theme);

// Paints the icon into the square `area`.
void paintAppIcon(QPainter& painter, const QString& identifier, const QRectF& area, const QColor& color,
                  const QColor& knockoutColor);

class AppIcon : public QWidget {
    Q_OBJECT
public:
    AppIcon(QString identifier, std::optional<double> size = std::nullopt, std::optional<QColor> color = std::nullopt,
            QWidget* parent = nullptr);

    const QString& identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier);
    void setColor(std::optional<QColor> color);
    double side() const;
    QColor paintColor() const;
    bool isApproved() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_identifier;
    std::optional<double> m_size;
    std::optional<QColor> m_color;
};

// The same drawing as a QIcon for buttons and menus (disabled mode greys it out).
QIcon makeAppIcon(const QString& identifier, const QColor& color = kDefaultIconColor);

} // namespace dorvalink::shell
