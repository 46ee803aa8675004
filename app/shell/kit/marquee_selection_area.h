#pragma once

// The widget side of marquee selection: wraps a scroll area (alone, or inside a larger content such as a
// whole column with a free strip below it), watches presses on its empty space, draws the amber box and
// drives MarqueeSelectionModel. Items are identified by text keys; their boxes come from their widgets or,
// for lists that build rows only for what is in view, from a geometry function.

#include "shell/kit/key_event_router.h"
#include "shell/kit/marquee_selection_model.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace dorvalink::shell {

class MarqueeBox;

class MarqueeSelectionArea : public QWidget, public EarlyKeyHandler {
    Q_OBJECT
public:
    MarqueeSelectionArea(QAbstractScrollArea* list, QWidget* parent = nullptr);
    // `content` holds `list` and the places around it; a marquee may also start on a free strip of
    // `freeStripBelow` pixels under the content. Auto-scroll follows the whole area's edges.
    MarqueeSelectionArea(QWidget* content, QAbstractScrollArea* list, int freeStripBelow, QWidget* parent = nullptr);
    ~MarqueeSelectionArea() override;

    void setItemWidgets(QHash<QString, QPointer<QWidget>> itemWidgets) { m_itemWidgets = std::move(itemWidgets); }
    // Every item's box, area-local at the current scroll offset, in place of item widgets.
    void setItemGeometry(std::function<QHash<QString, QRectF>()> geometry) { m_itemGeometry = std::move(geometry); }
    void setBlockingWidgets(QList<QPointer<QWidget>> blocking) { m_blocking = std::move(blocking); }
    void setSelectedItems(QSet<QString> selected) { m_selected = std::move(selected); }
    void setMarqueeEnabled(bool enabled) { m_enabled = enabled; }

    std::function<void(const QSet<QString>&)> onSelectionChanged;
    std::function<void()> onMarqueeEnd;
    // A marquee begins; `toggle` when Control or Command was held (its results flip the starting selection).
    std::function<void(bool toggle)> onMarqueeStart;
    // A press and release on free space that started no marquee (area-local point).
    std::function<void(QPoint areaPoint)> onFreeTap;

    bool isMarqueeRunning() const { return m_model.isRunning(); }
    // A marquee may start at this area-local point: enabled, and no item or blocking widget under it.
    bool marqueeMayStart(QPoint areaPoint) const;

    QWidget* anchorWidget() const override { return const_cast<MarqueeSelectionArea*>(this); }
    KeyEventResult handleKeyEvent(QKeyEvent* event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double scrollOffset() const;
    QHash<QString, QRectF> laidOutItemRects() const;
    void startMarquee(QPoint current, Qt::KeyboardModifiers modifiers);
    void updateMarquee(QPoint current);
    void endMarquee(bool restore);
    void autoScrollTick();
    void refreshBox();
    void watch(QWidget* widget);

    QAbstractScrollArea* m_list;
    MarqueeBox* m_box;
    QTimer m_autoScroll;
    MarqueeSelectionModel<QString> m_model;
    QHash<QString, QPointer<QWidget>> m_itemWidgets;
    std::function<QHash<QString, QRectF>()> m_itemGeometry;
    QList<QPointer<QWidget>> m_blocking;
    QSet<QString> m_selected;
    bool m_enabled = true;
    std::optional<QPoint> m_pressPoint; // area-local, while the primary button is down on empty space
};

} // namespace dorvalink::shell
