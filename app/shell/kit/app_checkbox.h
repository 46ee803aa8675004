#pragma once

#include <QCheckBox>
#include <QColor>

#include <functional>
#include <optional>

namespace dorvalink::shell {

// The app's own check box: an 18 × 18 box in a 24 × 24 button. It shows the value it is given; pressing
// reports the opposite value to the callback and the caller decides. Without a callback it is disabled.
class AppCheckbox : public QCheckBox {
    Q_OBJECT
public:
    AppCheckbox(bool value, std::function<void(bool)> onChanged, std::optional<QColor> fill = std::nullopt,
                QColor checkColor = QColor(0xFE, 0xB7, 0x1B), QWidget* parent = nullptr);

    void setValue(bool value);
    bool value() const { return isChecked(); }
    QColor markColor() const;

    QSize sizeHint() const override { return {24, 24}; }
    QSize minimumSizeHint() const override { return {24, 24}; }

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    std::function<void(bool)> m_onChanged;
    QColor m_fill;
    QColor m_checkColor;
};

} // namespace dorvalink::shell
