#pragma once

// One numeric recipe setting: a label, a slider and a small number field with its unit. The row shows the
// value it is given and reports every new value; a slider drag is bracketed by a start and one end, also
// when the drag never sees its release (the row goes away, the window loses the focus, a popup takes the
// mouse). Showing a value from the state emits nothing.

#include "workspace/recipes/slider_value.h"

#include <QSlider>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace dorvalink::workspace {

struct SettingSliderRowSpec {
    QString label; // already in the UI language
    SliderRange range;
    QString unit;
    QString automationKey;
};

struct SettingSliderRowHooks {
    std::function<void(double)> onChanged;
    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;
};

// The slider inside a row: a fine integer range, the wheel left to the scrolling panel around it, arrow keys
// stepping one shown unit, and a held press released when the slider loses the focus, is hidden or its
// window stops being active.
class SettingSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int kSteps = 100000;

    explicit SettingSlider(QWidget* parent = nullptr);

Q_SIGNALS:
    // An arrow key asked for a step of `direction` (+1 or -1) shown units.
    void stepRequested(int direction);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void releaseHeldPress();
};

class SettingSliderRow : public QWidget {
    Q_OBJECT
public:
    SettingSliderRow(SettingSliderRowSpec spec, SettingSliderRowHooks hooks, double value, QWidget* parent = nullptr);
    ~SettingSliderRow() override;

    // Shows a value from the state: the slider without a signal, the field unless it has the focus.
    void setValue(double value);
    double value() const { return m_value; }
    // Shows another label (the UI language changed), its column fitted to it.
    void setLabel(const QString& label);

    QSlider* slider() const { return m_slider; }
    QLineEdit* field() const { return m_field; }
    QLabel* label() const { return m_label; }
    bool isDragging() const { return m_dragging; }

    // Reads the field: a number is scaled, clamped and reported; anything else puts the value back.
    void commitTypedValue();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSliderMoved(int position);
    void beginDrag();
    void endDrag();
    void showInField(double value);
    int sliderPosition(double value) const;
    double valueAt(int position) const;

    SettingSliderRowSpec m_spec;
    SettingSliderRowHooks m_hooks;
    double m_value;
    bool m_dragging = false;
    QLabel* m_label;
    SettingSlider* m_slider;
    QLineEdit* m_field;
};

} // namespace dorvalink::workspace
