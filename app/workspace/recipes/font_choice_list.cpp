/*
 * Draws the closed font menu as a button and opens a popup list below it. FontChoiceList owns the
 * parts: setEntries fills the model and the button's text, a press on the button toggles the
 * popup, and a click on a row goes through pickRow, which closes the popup and then calls the
 * callback. The choice itself is not stored on a pick; the shown entry changes when setEntries is
 * called again. Two flags tell a popup hidden by closeMenu from one hidden by a press outside, so
 * that the same press cannot reopen the menu.
 */
#include "workspace/recipes/font_choice_list.h"

#include "shell/kit/app_icon.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/text_size.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

constexpr int kButtonHeight = 35;
constexpr int kLabelInset = 9;
constexpr int kIconSide = 16;

// The closed menu: an outlined field showing the chosen entry's name and an up-down mark.
class FontChoiceButton : public QPushButton {
public:
    explicit FontChoiceButton(QWidget* parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("font-jump-open"));
        setFixedHeight(kButtonHeight);
        setCursor(Qt::PointingHandCursor);
        shell::setTextSize(this, 13);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const shell::ThemeColors colors = shell::themeColorsOf(this);
        const QColor border = hasFocus() || isDown() ? palette().color(QPalette::Highlight) : colors.outline;
        painter.setPen(QPen(border, 1));
        painter.setBrush(underMouse() ? colors.control : Qt::transparent);
        // The half-pixel inset centres the one-pixel pen on pixel centres, which keeps the
        // antialiased border sharp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

        const QRect iconArea(width() - kLabelInset - kIconSide, (height() - kIconSide) / 2, kIconSide, kIconSide);
        // The text ends a little before the icon: at a width of 200 the icon starts at 175, and
        // the text runs from 9 for 175 - 18 + 4 = 161 pixels, up to 170.
        const QRect textArea(kLabelInset, 0, iconArea.left() - 2 * kLabelInset + kLabelInset / 2, height());
        painter.setPen(colors.onSurface);
        painter.setFont(font());
        painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, textArea.width()));
        shell::paintAppIcon(painter, QStringLiteral("unfold_more"), iconArea, shell::kDefaultIconColor, colors.surface);
    }
};

} // namespace

void FontChoiceModel::setEntries(const QList<FontChoiceEntry>& entries, const QString& selectedValue,
                                 const QColor& selectedColor)
{
    // A reset makes the view drop its state, so it is kept for a changed list. A new selection or
    // colour alone takes the cheaper path below, which only announces a new foreground.
    if (entries != m_entries) {
        beginResetModel();
        m_entries = entries;
        m_selected = selectedValue;
        m_selectedColor = selectedColor;
        endResetModel();
        return;
    }
    if (selectedValue == m_selected && selectedColor == m_selectedColor)
        return;
    m_selected = selectedValue;
    m_selectedColor = selectedColor;
    // With no entries the last index would be row -1, so nothing is announced.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), {Qt::ForegroundRole});
}

int FontChoiceModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invisible root has rows, and an entry has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FontChoiceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const FontChoiceEntry& entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.label;
    case Qt::ToolTipRole:
        return entry.label;
    case Qt::ForegroundRole:
        // An empty variant leaves the other rows in the view's own text colour.
        return entry.value == m_selected ? QVariant(m_selectedColor) : QVariant();
    case AutomationKeyRole:
        return QStringLiteral("font-choice-") + entry.value;
    case ValueRole:
        return entry.value;
    default:
        return {};
    }
}

FontChoiceListView::FontChoiceListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("font-choice-list"));
    setUniformItemSizes(true);
    // Scrolling per pixel makes the scroll bar's value a pixel offset, which jumpToRow relies on
    // when it multiplies by the row height.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Rows are kRowHeight high with the label inset on both sides.
    setStyleSheet(QStringLiteral("QListView::item { height: %1px; padding: 0 %2px; }").arg(kRowHeight).arg(kLabelInset));
    shell::setTextSize(this, 13);
}

void FontChoiceListView::jumpToRow(int row)
{
    QScrollBar* bar = verticalScrollBar();
    // Row 10 asks for offset 340. Near the end the bar's maximum wins, so the row is visible but
    // not at the top; a list that fits entirely stays at 0.
    bar->setValue(std::clamp(row * kRowHeight, 0, bar->maximum()));
}

void FontChoiceListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        event->accept();
        return;
    }
    // The base class's key handling is not called, so its own keyboard search cannot compete with
    // this jump. A key without a matching row, or a model of another type, leaves the event
    // ignored.
    const auto* entries = qobject_cast<const FontChoiceModel*>(model());
    const std::optional<int> row = entries ? findFontEntryByFirstCharacter(entries->entries(), event->text()) : std::nullopt;
    if (!row) {
        event->ignore();
        return;
    }
    jumpToRow(*row);
    event->accept();
}

FontChoiceList::FontChoiceList(std::function<void(const QString&)> onSelected, QWidget* parent)
    : QWidget(parent), m_onSelected(std::move(onSelected))
{
    m_button = new FontChoiceButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    // Bound to the press, not the click: m_closedByOutsidePress lasts only until the event loop's
    // next turn, and a click arriving on release would find it already cleared.
    connect(m_button, &QPushButton::pressed, this, &FontChoiceList::onButtonPressed);

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("font-choice-menu"));
    // A press outside closes the menu and goes nowhere else, so the button cannot reopen it.
    m_popup->setAttribute(Qt::WA_NoMouseReplay);
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_popup->installEventFilter(this);
    m_list = new FontChoiceListView(m_popup);
    m_model = new FontChoiceModel(this);
    m_list->setModel(m_model);
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { pickRow(index.row()); });
    connect(m_list, &FontChoiceListView::escapePressed, this, &FontChoiceList::closeMenu);
}

FontChoiceList::~FontChoiceList()
{
    // The popup is a child, destroyed by the base class after this class's own members are gone.
    // Taking the filter off first keeps its last events out of eventFilter.
    if (m_popup)
        m_popup->removeEventFilter(this);
}

void FontChoiceList::setEntries(const QList<FontChoiceEntry>& entries, const QString& selectedValue,
                                const QString& unmatchedLabel)
{
    m_selectedValue = selectedValue;
    m_unmatchedLabel = unmatchedLabel;
    // The highlight colour is read from the palette on each call, so a changed palette shows up in
    // the list with the next setEntries.
    m_model->setEntries(entries, selectedValue, palette().color(QPalette::Highlight));
    const QString label = shownLabel();
    if (m_button->text() != label) {
        m_button->setText(label);
        m_button->setAccessibleName(label);
    }
}

QString FontChoiceList::shownLabel() const
{
    for (const FontChoiceEntry& entry : m_model->entries()) {
        if (entry.value == m_selectedValue)
            return entry.label;
    }
    return m_unmatchedLabel;
}

bool FontChoiceList::isMenuOpen() const
{
    return m_popup && m_popup->isVisible();
}

void FontChoiceList::onButtonPressed()
{
    if (m_closedByOutsidePress)
        return;
    if (isMenuOpen())
        closeMenu();
    else
        openMenu();
}

void FontChoiceList::openMenu()
{
    if (isMenuOpen())
        return;
    // Size and position are set anew at each opening because the widget may have been moved or
    // resized since. The popup is a window of its own and needs global coordinates;
    // QRect::bottom() is the last row inside the button, hence the + 1.
    m_popup->setFixedSize(width(), kMenuHeight);
    m_popup->move(mapToGlobal(QPoint(0, m_button->geometry().bottom() + 1)));
    m_list->verticalScrollBar()->setValue(0);
    m_popup->show();
    // The list takes the keyboard once the menu is on screen, if it is still there then.
    QTimer::singleShot(0, m_list, [list = QPointer<FontChoiceListView>(m_list)] {
        if (list && list->isVisible())
            list->setFocus(Qt::PopupFocusReason);
    });
}

void FontChoiceList::closeMenu()
{
    if (!isMenuOpen())
        return;
    // hide() delivers the Hide event before it returns, so the flag must be up around the call;
    // otherwise eventFilter would take this for a press outside.
    m_closingMenu = true;
    m_popup->hide();
    m_closingMenu = false;
}

void FontChoiceList::pickRow(int row)
{
    const QList<FontChoiceEntry>& entries = m_model->entries();
    if (row < 0 || row >= entries.size())
        return;
    // The value is copied because `entries` refers to the model's own list, which the callback may
    // replace through setEntries. The menu is closed first, so the callback runs with the popup
    // already hidden.
    const QString value = entries[row].value;
    closeMenu();
    if (m_onSelected)
        m_onSelected(value);
}

bool FontChoiceList::eventFilter(QObject* watched, QEvent* event)
{
    // A popup hidden by anything but closeMenu was closed by a press outside it.
    if (watched == m_popup && event->type() == QEvent::Hide && !m_closingMenu) {
        m_closedByOutsidePress = true;
        // The zero timer drops the flag once control is back in the event loop, so a later press
        // opens the menu normally.
        QTimer::singleShot(0, this, [this] { m_closedByOutsidePress = false; });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dorvalink::workspace
