#pragma once

// The colour dialog of the recipe panel: a hue and saturation wheel, a brightness slider, the colour as a
// hexadecimal read-out and a row of swatches. It gives the chosen 0xRRGGBB, or none when cancelled or
// dismissed.

#include "workspace/recipes/hsv_color.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;
class QSlider;

namespace dorvalink::workspace {

// Paints the wheel for `color` into the square `area`: hue around the centre (0 to the right, growing
// clockwise on screen), white towards the centre, darkened by the value, and the handle.
void paintColorWheel(QPainter& painter, const QRectF& area, const HsvColor& color);

class ColorWheel : public QWidget {
    Q_OBJECT
public:
    explicit ColorWheel(QWidget* parent = nullptr);

    void setColor(const HsvColor& color);
    const HsvColor& color() const { return m_color; }
    QSize sizeHint() const override;

Q_SIGNALS:
    // A press or a drag asked for the hue and saturation under the pointer.
    void picked(const dorvalink::workspace::HsvColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    HsvColor m_color;
};

// One swatch: a rounded square of its colour; the selected one has a wide border and a check mark.
class ColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatch(int rgb, QWidget* parent = nullptr);

    int rgb() const { return m_rgb; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The check mark's colour: dark on light swatches, white on the others.
    QColor checkColor() const;
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_rgb;
    bool m_selected = false;
};

class ColorWheelDialog : public QWidget {
    Q_OBJECT
public:
    ColorWheelDialog(int initialRgb, int lastWheelRgb, QWidget* parent = nullptr);

    const HsvColor& color() const { return m_color; }
    int currentRgb() const { return rgbFromHsv(m_color); }
    void setColor(const HsvColor& color);

private:
    void refresh();

    HsvColor m_color;
    ColorWheel* m_wheel;
    QSlider* m_brightness;
    QWidget* m_preview;
    QLabel* m_hex;
    QList<ColorSwatch*> m_swatches;
};

QCoro::Task<std::optional<int>> showColorWheelDialog(QWidget* parent, int initialRgb, int lastWheelRgb);

} // namespace dorvalink::workspace
