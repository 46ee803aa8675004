/*
 * Turns mouse events of the watched widgets into a marquee. The event filter maps each press, move
 * and release to area coordinates; a press on free space is only remembered, and becomes a marquee
 * once the pointer has moved far enough or a free tap if it is released first. While a marquee
 * runs, the model computes the selection, a timer scrolls the list near the edges, and this area
 * is registered for early key events so that Escape can cancel. Every ending goes through
 * endMarquee, which undoes that setup.
 */
#include "shell/kit/marquee_selection_area.h"

#include "shell/kit/app_palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <QVBoxLayout>

namespace dorvalink::shell {

// Overlay laid over the whole area, so the box it is given in area coordinates can be painted
// without translation. It lets mouse events through to the widgets below, and is hidden while
// there is no box.
class MarqueeBox : public QWidget {
public:
    explicit MarqueeBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("marquee-selection-box"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setBox(std::optional<QRectF> box)
    {
        m_box = box;
        setVisible(box.has_value());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_box)
            return;
        QPainter painter(this);
        painter.setClipRect(rect());
        QColor fill = amberAccent();
        fill.setAlphaF(0.12f);
        painter.fillRect(*m_box, fill);
        painter.setPen(QPen(amberAccent(), 1.3));
        painter.drawRect(*m_box);
    }

private:
    std::optional<QRectF> m_box;
};

MarqueeSelectionArea::MarqueeSelectionArea(QAbstractScrollArea* list, QWidget* parent)
    : MarqueeSelectionArea(list, list, 0, parent)
{
}

MarqueeSelectionArea::MarqueeSelectionArea(QWidget* content, QAbstractScrollArea* list, int freeStripBelow,
                                           QWidget* parent)
    : QWidget(parent), m_list(list), m_box(new MarqueeBox(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content, 1);
    if (freeStripBelow > 0)
        layout->addSpacing(freeStripBelow);
    // The box was created before the layout took in the content, so it would otherwise lie beneath
    // it.
    m_box->raise();
    watch(this);
    if (content != list)
        watch(content);
    // A scroll area gets its mouse events through the viewport, and a QScrollArea's inner widget
    // covers that viewport, so both need the filter. The inner widget must already be set at this
    // point to be watched.
    watch(list->viewport());
    if (auto* scroll = qobject_cast<QScrollArea*>(list); scroll && scroll->widget())
        watch(scroll->widget());

    m_autoScroll.setInterval(kMarqueeTickMs);
    connect(&m_autoScroll, &QTimer::timeout, this, &MarqueeSelectionArea::autoScrollTick);
    // The box is anchored to the content, so scrolling by whatever means shifts its starting
    // corner on screen.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { refreshBox(); });
    // The public callbacks are looked up when the model reports, so they may be assigned after
    // construction.
    m_model.onSelectionChanged = [this](const QSet<QString>& selection) {
        if (onSelectionChanged)
            onSelectionChanged(selection);
    };
    m_model.onMarqueeEnd = [this] {
        if (onMarqueeEnd)
            onMarqueeEnd();
    };
}

void MarqueeSelectionArea::watch(QWidget* widget)
{
    widget->installEventFilter(this);
}

MarqueeSelectionArea::~MarqueeSelectionArea()
{
    // Destruction in the middle of a marquee would otherwise leave the router holding this area.
    KeyEventRouter::instance().removeHandler(this);
}

double MarqueeSelectionArea::scrollOffset() const
{
    return m_list->verticalScrollBar()->value();
}

bool MarqueeSelectionArea::marqueeMayStart(QPoint areaPoint) const
{
    if (!m_enabled)
        return false;
    const auto covers = [&](const QPointer<QWidget>& widget) {
        if (!widget || !widget->isVisible())
            return false;
        return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size()).contains(areaPoint);
    };
    if (std::any_of(m_blocking.begin(), m_blocking.end(), covers))
        return false;
    const QHash<QString, QRectF> items = laidOutItemRects();
    return std::none_of(items.begin(), items.end(), [&](const QRectF& box) { return box.contains(areaPoint); });
}

QHash<QString, QRectF> MarqueeSelectionArea::laidOutItemRects() const
{
    // The geometry function replaces the item widgets altogether; the two sources are not merged.
    if (m_itemGeometry)
        return m_itemGeometry();
    QHash<QString, QRectF> rects;
    for (auto it = m_itemWidgets.begin(); it != m_itemWidgets.end(); ++it) {
        const QWidget* widget = it.value();
        // Deleted and hidden widgets are left out here, but the model keeps the last box it saw
        // for their keys during a marquee.
        if (widget && widget->isVisible())
            rects.insert(it.key(), QRectF(widget->mapTo(this, QPoint(0, 0)), widget->size()));
    }
    return rects;
}

bool MarqueeSelectionArea::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = widget->mapTo(this, mouse->position().toPoint());
        m_pressPoint.reset();
        // Comparing the whole button set means a press with another button already held does not
        // count.
        if (mouse->buttons() == Qt::LeftButton && marqueeMayStart(point)) {
            // The press is consumed, so the widget under it does not react before a move or
            // release decides what it was.
            m_pressPoint = point;
            return true;
        }
        if (m_model.isRunning())
            endMarquee(true); // a second button joined in
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = widget->mapTo(this, mouse->position().toPoint());
        if (m_model.isRunning()) {
            updateMarquee(point);
            return true;
        }
        // With a start distance of 10, a move of 6 across and 4 down is enough, as the two are
        // added.
        if (m_pressPoint && mouse->buttons() == Qt::LeftButton
            && (point - *m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            startMarquee(point, mouse->modifiers());
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // Copied before the reset, since the tap below still needs the point.
        const std::optional<QPoint> press = m_pressPoint;
        m_pressPoint.reset();
        if (m_model.isRunning()) {
            endMarquee(false);
            return true;
        }
        if (press && onFreeTap) {
            onFreeTap(*press);
            return true;
        }
        return false;
    }
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        endMarquee(true); // the pointer was taken away: put the selection back
        return false;
    default:
        return false;
    }
}

void MarqueeSelectionArea::startMarquee(QPoint current, Qt::KeyboardModifiers modifiers)
{
    // Both modifiers are accepted because Qt on macOS reports Command as Control and the Control
    // key as Meta.
    const bool toggle = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const QPoint press = m_pressPoint.value_or(current);
    // Runs before m_selected is read, so a selection the callback sets through setSelectedItems
    // becomes the one to toggle against or restore.
    if (onMarqueeStart)
        onMarqueeStart(toggle);
    KeyEventRouter::instance().addHandler(this);
    m_autoScroll.start();
    m_model.start(press, current, m_selected, toggle, scrollOffset(), laidOutItemRects());
    refreshBox();
}

void MarqueeSelectionArea::updateMarquee(QPoint current)
{
    m_model.update(current, scrollOffset(), laidOutItemRects());
    refreshBox();
}

void MarqueeSelectionArea::endMarquee(bool restore)
{
    // Hide, deactivation and a further press can arrive with no marquee running, and must then
    // report nothing.
    if (!m_model.isRunning())
        return;
    m_autoScroll.stop();
    KeyEventRouter::instance().removeHandler(this);
    m_pressPoint.reset();
    // The model calls out from here, so the timer and key handler are already released by then.
    // With restore it reports the starting selection; otherwise it reports the end.
    m_model.end(restore);
    refreshBox();
}

void MarqueeSelectionArea::autoScrollTick()
{
    QScrollBar* bar = m_list->verticalScrollBar();
    // In an area 400 high, a pointer at y 380 lies past 372, so an offset of 100 becomes 108. At
    // the end of the range there is no target.
    const auto target = m_model.autoScrollTarget(height(), bar->value(), bar->minimum(), bar->maximum());
    if (!target)
        return;
    bar->setValue(qRound(*target));
    // The content moved under a still pointer: the box grows with it once the list has laid out.
    QPointer<MarqueeSelectionArea> self(this);
    QTimer::singleShot(0, this, [self] {
        // The marquee may have ended before this runs. While it does run, currentPoint() is not
        // null, because the model sets and clears both together.
        if (self && self->m_model.isRunning())
            self->updateMarquee(self->m_model.currentPoint()->toPoint());
    });
}

KeyEventResult MarqueeSelectionArea::handleKeyEvent(QKeyEvent* event)
{
    // Escape is swallowed only when it cancels a marquee, so other handlers still get it at other
    // times.
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_Escape && m_model.isRunning()) {
        endMarquee(true);
        return KeyEventResult::handled;
    }
    return KeyEventResult::ignored;
}

void MarqueeSelectionArea::refreshBox()
{
    m_box->setBox(m_model.visibleBox(scrollOffset()));
    m_box->raise();
}

void MarqueeSelectionArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The box is not in the layout, so it has to follow the area's size by hand.
    m_box->setGeometry(rect());
}

} // namespace dorvalink::shell
