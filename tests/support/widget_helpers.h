#pragma once

// Finding the shown widgets of open dialogs, and the keys and input-method text a user sends.

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace dorvalink::test {

// The shown widget with this automation key in any window, waiting for it to appear.
template <typename T = QWidget>
T* waitForShown(const QString& key)
{
    T* found = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // A closed dialog lingers until it is deleted: only a shown one counts.
            if (!window->isVisible())
                continue;
            if (window->objectName() == key && qobject_cast<T*>(window)) {
                found = qobject_cast<T*>(window);
                return true;
            }
            for (T* candidate : window->findChildren<T*>(key)) {
                if (candidate->isVisible()) {
                    found = candidate;
                    return true;
                }
            }
        }
        return false;
    });
    EXPECT_TRUE(shown) << key.toStdString();
    return found;
}

// Whether a widget with this key is shown anywhere right now.
inline bool isShownAnywhere(const QString& key)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QWidget* candidate : window->findChildren<QWidget*>(key)) {
            if (candidate->isVisible())
                return true;
        }
    }
    return false;
}

// Text committed by an input method (QTest::keyClicks cannot send Korean).
inline void commitText(QWidget* field, const QString& text)
{
    QInputMethodEvent event(QString(), {});
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

inline void composeText(QWidget* field, const QString& preedit)
{
    QInputMethodEvent event(preedit, {});
    QApplication::sendEvent(field, &event);
}

// A key press where Qt would deliver it: to the focus widget when it lies in `window`, else the window.
inline void pressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus && (focus == window || window->isAncestorOf(focus)) ? focus : window;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

// The centre of a horizontal slider's handle, where a user grabs it.
inline QPoint sliderHandleCentre(const QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_SliderHandle;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

inline void pressSliderHandle(QSlider* slider)
{
    QTest::mousePress(slider, Qt::LeftButton, {}, sliderHandleCentre(slider));
}

// Moves the held handle `dx` pixels on from where it is now.
inline void dragSliderHandleBy(QSlider* slider, int dx)
{
    const QPoint to = sliderHandleCentre(slider) + QPoint(dx, 0);
    QMouseEvent move(QEvent::MouseMove, to, slider->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
}

inline void releaseSliderHandle(QSlider* slider)
{
    QTest::mouseRelease(slider, Qt::LeftButton, {}, sliderHandleCentre(slider));
}

} // namespace dorvalink::test
