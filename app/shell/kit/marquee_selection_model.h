#pragma once

// Rubber-band selection over a scrolling list, without any display: the caller feeds pointer positions
// (area-local), the scroll offset and where the items are, and receives every new selection. Items are
// held in content coordinates (area-local y plus the scroll offset), so the box stays attached to the
// content while the list scrolls and items that scrolled out of a lazily built list stay selectable.

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include <functional>
#include <optional>

namespace dorvalink::shell {

// Overlap with a non-empty area: rectangles that only touch along an edge do not intersect.
inline bool rectanglesOverlap(const QRectF& a, const QRectF& b)
{
    const QRectF p = a.normalized();
    const QRectF q = b.normalized();
    return p.left() < q.right() && q.left() < p.right() && p.top() < q.bottom() && q.top() < p.bottom();
}

inline constexpr double kMarqueeEdgeZone = 28;
inline constexpr double kMarqueeScrollStep = 8;
inline constexpr int kMarqueeTickMs = 16;

template <typename Item>
class MarqueeSelectionModel {
public:
    using ItemSet = QSet<Item>;

    std::function<void(const ItemSet&)> onSelectionChanged;
    std::function<void()> onMarqueeEnd;

    bool isRunning() const { return m_start.has_value(); }
    bool toggles() const { return m_toggle; }

    // `press` and `current` are area-local; `laidOut` holds the area-local rectangles of the items shown now.
    void start(QPointF press, QPointF current, const ItemSet& selection, bool toggle, double scrollOffset,
               const QHash<Item, QRectF>& laidOut)
    {
        m_base = selection;
        m_lastReported = selection;
        m_toggle = toggle;
        m_current = current;
        m_start = press + QPointF(0, scrollOffset);
        m_itemRects.clear();
        update(current, scrollOffset, laidOut);
    }

    void update(QPointF current, double scrollOffset, const QHash<Item, QRectF>& laidOut)
    {
        if (!m_start)
            return;
        m_current = current;
        for (auto it = laidOut.begin(); it != laidOut.end(); ++it)
            m_itemRects.insert(it.key(), it.value().translated(0, scrollOffset));
        const QRectF box = QRectF(*m_start, *m_current + QPointF(0, scrollOffset)).normalized();
        ItemSet hits;
        for (auto it = m_itemRects.begin(); it != m_itemRects.end(); ++it) {
            if (rectanglesOverlap(it.value(), box))
                hits.insert(it.key());
        }
        ItemSet next = hits;
        if (m_toggle) {
            next = m_base;
            next.subtract(hits);
            ItemSet added = hits;
            added.subtract(m_base);
            next.unite(added);
        }
        if (next != m_lastReported) {
            m_lastReported = next;
            if (onSelectionChanged)
                onSelectionChanged(next);
        }
    }

    // Ends the marquee; with restore the selection from before the start is reported again.
    void end(bool restore)
    {
        if (!m_start)
            return;
        m_start.reset();
        m_current.reset();
        if (restore) {
            if (onSelectionChanged)
                onSelectionChanged(m_base);
        } else if (onMarqueeEnd) {
            onMarqueeEnd();
        }
    }

    // Where the list should scroll for this tick, or none when it stays: the pointer within the edge zone
    // of the area's top or bottom moves it by one step, clamped to the scroll range.
    std::optional<double> autoScrollTarget(double areaHeight, double scrollOffset, double minOffset,
                                           double maxOffset) const
    {
        if (!m_current)
            return std::nullopt;
        const double y = m_current->y();
        double step = 0;
        if (y < kMarqueeEdgeZone)
            step = -kMarqueeScrollStep;
        else if (y > areaHeight - kMarqueeEdgeZone)
            step = kMarqueeScrollStep;
        const double target = std::clamp(scrollOffset + step, minOffset, maxOffset);
        if (target == scrollOffset)
            return std::nullopt;
        return target;
    }

    // The box in area-local coordinates for the current scroll offset; none while no marquee runs.
    std::optional<QRectF> visibleBox(double scrollOffset) const
    {
        if (!m_start || !m_current)
            return std::nullopt;
        return QRectF(*m_start - QPointF(0, scrollOffset), *m_current).normalized();
    }

    const QPointF* currentPoint() const { return m_current ? &*m_current : nullptr; }

private:
    std::optional<QPointF> m_start; // content coordinates
    std::optional<QPointF> m_current; // area-local
    ItemSet m_base;
    ItemSet m_lastReported;
    QHash<Item, QRectF> m_itemRects;
    bool m_toggle = false;
};

} // namespace dorvalink::shell
