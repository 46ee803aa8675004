#pragma once

// The kit's on/off switch and the row that puts it before a title and an optional subtitle. Like the
// check box, the switch shows the value it is given: pressing reports the opposite value to the callback
// and the caller decides, so a switch whose change fails can stay where it was.

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace dorvalink::shell {

class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    AppSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    void setValue(bool value) { setChecked(value); }
    bool value() const { return isChecked(); }

    QSize sizeHint() const override { return {40, 24}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(bool)> m_onChanged;
};

class SwitchRow : public QWidget {
    Q_OBJECT
public:
    // The automation key goes to the switch, the control a test or assistive technology presses.
    SwitchRow(const QString& title, const QString& subtitle, bool value, std::function<void(bool)> onChanged,
              const QString& automationKey = {}, QWidget* parent = nullptr);

    AppSwitch* control() const { return m_switch; }
    void setValue(bool value) { m_switch->setValue(value); }
    bool value() const { return m_switch->value(); }
    void setTexts(const QString& title, const QString& subtitle);
    // A warning subtitle shows in the theme's error colour, an ordinary one in the muted text colour.
    void setSubtitleWarning(bool warning);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppSwitch* m_switch;
    QLabel* m_title;
    QLabel* m_subtitle;
};

} // namespace dorvalink::shell
