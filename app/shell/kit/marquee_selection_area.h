#pragma once

// The widget side of marquee selection: wraps a scroll area, watches presses on its empty space, draws the
// amber box and drives MarqueeSelectionModel. Items are identified by text keys.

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
    ~MarqueeSelectionArea() override;

    void setItemWidgets(QHash<QString, QPointer<QWidget>> itemWidgets) { m_itemWidgets = std::move(itemWidgets); }
    void setBlockingWidgets(QList<QPointer<QWidget>> blocking) { m_blocking = std::move(blocking); }
    void setSelectedItems(QSet<QString> selected) { m_selected = std::move(selected); }
    void setMarqueeEnabled(bool enabled) { m_enabled = enabled; }

    std::function<void(const QSet<QString>&)> onSelectionChanged;
    std::function<void()> onMarqueeEnd;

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

    QAbstractScrollArea* m_list;
    MarqueeBox* m_box;
    QTimer m_autoScroll;
    MarqueeSelectionModel<QString> m_model;
    QHash<QString, QPointer<QWidget>> m_itemWidgets;
    QList<QPointer<QWidget>> m_blocking;
    QSet<QString> m_selected;
    bool m_enabled = true;
    std::optional<QPoint> m_pressPoint; // area-local, while the primary button is down on empty space
};

} // namespace dorvalink::shell
