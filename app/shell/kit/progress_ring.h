#pragma once

// The circular progress indicator of the kit: a spinning arc while the amount of work is unknown, a
// filled arc of the done fraction once it is known. It animates only while it is visible.

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace dorvalink::shell {

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int side = 26, QWidget* parent = nullptr);

    // None spins; a fraction (clamped to 0 … 1) shows that much of the ring.
    void setValue(std::optional<double> fraction);
    std::optional<double> value() const { return m_value; }
    void setColor(QColor color);
    void setStrokeWidth(double width);
    bool isSpinning() const { return m_spin.isActive(); }

    QSize sizeHint() const override { return {m_side, m_side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateSpinning();

    int m_side;
    std::optional<double> m_value;
    std::optional<QColor> m_color;
    double m_strokeWidth;
    int m_phase = 0;
    QTimer m_spin;
};

} // namespace dorvalink::shell
