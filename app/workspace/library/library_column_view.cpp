/*
 * Builds one library column as a widget and ties its parts to the panel state. The title, the row
 * list and, outside the root, the add box are stacked inside a marquee area, whose callbacks pass
 * selections and free taps to the state under this column's identity. Display runs the other way:
 * rebuild() reads title and width from the state, lays the rows out again and ends in refresh(),
 * which updates the rows, the marquee's selection and whether it is enabled. Selections cross the
 * marquee as text keys and become item references again here.
 */
#include "workspace/library/library_column_view.h"

#include "localization/korean_translation.h"
#include "shell/kit/marquee_selection_area.h"
#include "shell/kit/text_size.h"
#include "shell/kit/translated_texts.h"
#include "shell/kit/watermark_text_box.h"
#include "workspace/library/library_column_list.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace dorvalink::workspace {

namespace {

constexpr int kHeaderHeight = 30;
constexpr int kFreeStripBelow = 40;

// Turns a marquee key back into a reference: "g:12" gives group "12" and "c:12" contact "12", so
// equal ids of the two kinds stay apart. A key with neither prefix gives none, and the caller
// drops it.
std::optional<data::LibraryItemRef> refFromKey(const QString& key)
{
    if (key.startsWith(QLatin1String("g:")))
        return data::LibraryItemRef::group(key.mid(2));
    if (key.startsWith(QLatin1String("c:")))
        return data::LibraryItemRef::contact(key.mid(2));
    return std::nullopt;
}

} // namespace

// The column's title: one bold line cut with an ellipsis; a tap or a right click acts on the column.
class LibraryColumnHeader : public QLabel {
public:
    LibraryColumnHeader(WatermarkLibraryPanelState& state, LibraryColumn column, QWidget* parent)
        : QLabel(parent), m_state(state), m_column(std::move(column))
    {
        setObjectName(QStringLiteral("library-header-") + libraryColumnKeyText(m_column));
        setFixedHeight(kHeaderHeight);
        setContentsMargins(12, 0, 8, 0);
        // With the width ignored, a long title cannot push the column wider; it is cut to the room
        // there is.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        shell::setTextSize(this, 13, QFont::Bold);
    }

    void setTitle(const QString& title)
    {
        // The full title is kept apart from the label's text, which may be the cut form, so a
        // wider header can show more of it again.
        m_title = title;
        refreshText();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        refreshText();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepted for every button, so the press does not travel up to LibraryColumnView, which
        // would handle a right click a second time.
        event->accept();
        if (event->button() == Qt::RightButton)
            m_state.runDetached(m_state.rightClickColumn(m_column, event->globalPosition().toPoint()));
        else if (event->button() == Qt::LeftButton)
            m_state.tapColumnBackground(m_column);
    }

private:
    void refreshText()
    {
        // The side margins take 20 px, so a header 15 px wide would otherwise give a room of -5.
        const int room = std::max(0, contentsRect().width());
        setText(fontMetrics().elidedText(m_title, Qt::ElideRight, room));
        setToolTip(m_title);
    }

    WatermarkLibraryPanelState& m_state;
    LibraryColumn m_column;
    QString m_title;
};

LibraryColumnView::LibraryColumnView(WatermarkLibraryPanelState& state, LibraryDragHost& drag, LibraryColumn column,
                                     int columnIndex, QWidget* parent)
    : QWidget(parent), m_state(state), m_column(std::move(column))
{
    setObjectName(QStringLiteral("library-column-view-") + libraryColumnKeyText(m_column));
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_header = new LibraryColumnHeader(state, m_column, content);
    stack->addWidget(m_header);
    m_list = new LibraryColumnList(state, drag, m_column, columnIndex, content);
    stack->addWidget(m_list, 1);
    if (m_column) {
        const LibraryColumn target = m_column;
        auto* box = new shell::WatermarkTextBox(QStringLiteral("library-add-input-") + *m_column, QString(),
                                                [this, target](const QString& text) {
                                                    return m_state.addTextInColumn(target, text);
                                                });
        (new shell::TranslatedTexts(box))->setPlaceholder(box->field(), QStringLiteral("워터마크 추가"));
        m_addBox = new QWidget(content);
        m_addBox->setObjectName(QStringLiteral("library-add-") + *m_column);
        auto* boxLayout = new QVBoxLayout(m_addBox);
        boxLayout->setContentsMargins(6, 6, 6, 0);
        boxLayout->addWidget(box);
        stack->addWidget(m_addBox);
    }

    m_area = new shell::MarqueeSelectionArea(content, m_list, kFreeStripBelow, this);
    m_area->setObjectName(QStringLiteral("library-marquee-") + libraryColumnKeyText(m_column));
    // The root has no add box and other columns have no entry of all texts, so those two join the
    // list only where they exist.
    QList<QPointer<QWidget>> blocking{m_header};
    if (m_addBox)
        blocking.append(m_addBox);
    if (m_list->allEntry())
        blocking.append(m_list->allEntry());
    m_area->setBlockingWidgets(blocking);
    // Asked for through a callback because the rows in view change with scrolling; the boxes must
    // be in the coordinates of m_area.
    m_area->setItemGeometry([this] { return m_list->visibleRowBoxes(m_area); });
    m_area->onMarqueeStart = [this](bool toggle) { m_state.beginMarquee(m_column, toggle); };
    m_area->onSelectionChanged = [this](const QSet<QString>& keys) {
        QSet<data::LibraryItemRef> result;
        result.reserve(keys.size());
        for (const QString& key : keys) {
            if (const std::optional<data::LibraryItemRef> item = refFromKey(key))
                result.insert(*item);
        }
        // Runs for an empty set too, so a marquee that holds no row still reaches the state.
        m_state.applyMarqueeResult(m_column, result);
    };
    m_area->onFreeTap = [this](QPoint) { m_state.tapColumnBackground(m_column); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0); // the thin border on the right
    layout->setSpacing(0);
    layout->addWidget(m_area);
    // Must come last: it uses the header, the list and the marquee area made above.
    rebuild();
}

void LibraryColumnView::setColumnIndex(int index)
{
    m_list->setColumnIndex(index);
}

void LibraryColumnView::rebuild()
{
    const QString title = m_state.columnTitle(m_column);
    // Only the root and the all-contacts column get a translated title; any other column's title
    // is shown as it stands.
    m_header->setTitle(m_column && *m_column != data::kAllContactsColumn ? title : shell::translateForState(title));
    // Rounded up so that no fraction is lost, plus one pixel for the border: a width of 240.2
    // gives 241 + 1 = 242.
    setFixedWidth(int(std::ceil(m_state.columnWidth(m_column))) + 1);
    m_list->rebuildRows();
    refresh();
}

void LibraryColumnView::refresh()
{
    m_list->refreshRows();
    QSet<QString> selected;
    for (const data::LibraryItemRef& item : m_state.marqueeBaseSelection(m_column))
        selected.insert(data::libraryItemKey(item));
    m_area->setSelectedItems(selected);
    // The marquee works only while both inline editors are closed, so opening or closing either
    // one calls for a refresh().
    m_area->setMarqueeEnabled(!m_state.isTextEditOpen() && !m_state.isRenameOpen());
}

void LibraryColumnView::mousePressEvent(QMouseEvent* event)
{
    // The strip below the column and its margins: a right click opens the column's menu.
    if (event->button() == Qt::RightButton) {
        event->accept();
        m_state.runDetached(m_state.rightClickColumn(m_column, event->globalPosition().toPoint()));
        return;
    }
    QWidget::mousePressEvent(event);
}

void LibraryColumnView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // Draws in the last pixel column, which the layout's right margin of 1 keeps free; without it
    // the marquee area would cover the line.
    painter.drawLine(width() - 1, 0, width() - 1, height());
}

} // namespace dorvalink::workspace
