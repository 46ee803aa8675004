#pragma once

// The box of one task row: a 1 px border and a fill that turn from the plain look (divider border, surface
// fill) to the selected one (amber border, a fill tinted towards amber) and back over 200 ms. The panel
// rebuilds its rows on every change, so a new frame can start where the one it replaces stood.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace dorvalink::workspace {

class TaskRowFrame : public QWidget {
    Q_OBJECT
public:
    explicit TaskRowFrame(const QString& automationKey, QWidget* parent = nullptr);

    // Moves to the selected or the plain look from `shownProgress` (0 plain … 1 selected); with animations
    // off it shows the end at once.
    void showSelected(bool selected, double shownProgress);
    double selectionProgress() const { return m_progress; }
    QColor borderColor() const;
    QColor fillColor() const;
    // The change of look under way, for tests that step through it.
    QVariantAnimation* lookAnimation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* m_animation;
    double m_progress = 0;
};

} // namespace dorvalink::workspace
