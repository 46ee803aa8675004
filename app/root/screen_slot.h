#pragma once

// Shows one screen at a time. A workspace leaves only once its writes have settled: until then it stays
// in place without taking input, and the screen that replaces it waits (a later one takes its place).

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

namespace dorvalink::root {

class WorkspacePage;

class ScreenSlot : public QWidget {
    Q_OBJECT
public:
    explicit ScreenSlot(QWidget* parent = nullptr);

    // The screen on show (the leaving workspace while it settles).
    QWidget* current() const { return m_current; }
    // The screen that will be shown once the leaving workspace has settled; none otherwise.
    QWidget* waiting() const { return m_next; }
    // The screen on show, or the one waiting for it: what the slot will show.
    QWidget* latest() const { return m_next ? m_next.data() : m_current.data(); }

    // Takes `screen` and shows it in place of the current one.
    void showScreen(QWidget* screen);

Q_SIGNALS:
    void screenShown(QWidget* screen);

private:
    void swapIn();
    QCoro::Task<void> swapInAfterWrites(QPointer<WorkspacePage> leaving);

    QPointer<QWidget> m_current;
    QPointer<QWidget> m_next;
    bool m_settling = false;
};

} // namespace dorvalink::root
