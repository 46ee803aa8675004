/*
 * Shows checkable rows through a list view, a model and a delegate that work on one shared set of
 * keys. A click or key press reaches the delegate, which asks the model for the opposite check
 * state. The model changes the set, tells the view and then runs the caller's callback. Check
 * marks are looked up in the set each time they are asked for, so there is no second copy of the
 * selection to keep in step.
 */
#include "shell/kit/checklist.h"

#include "localization/app_localizations.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace dorvalink::shell {

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr qsizetype kTooltipLength = 500;
constexpr int kRowPadding = 8;

// One line of the label: line breaks and tabs read as spaces.
QString singleLine(const QString& label)
{
    QString line = label;
    for (QChar& c : line) {
        // Replaced one for one, so the length stays the same: "a\r\nb" becomes "a", two spaces and
        // "b".
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

// Keeps its own items but shares the set with the caller. A change made to the set elsewhere sends
// no dataChanged, so the view is not told of it.
class ChecklistModel : public QAbstractListModel {
public:
    ChecklistModel(QList<QPair<QString, QString>> items, std::shared_ptr<QSet<QString>> selected,
                   std::function<void()> onChanged, QObject* parent)
        : QAbstractListModel(parent), m_items(std::move(items)), m_selected(std::move(selected)),
          m_onChanged(std::move(onChanged))
    {
        // Flattened once here, so display text and tooltip both get the single line without
        // converting it at every request.
        for (QPair<QString, QString>& item : m_items)
            item.second = singleLine(item.second);
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_items.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        const auto& [key, label] = m_items[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return label;
        case Qt::ToolTipRole:
            // A longer label gives its first 500 characters plus the ellipsis, 501 in all.
            return label.size() > kTooltipLength ? label.left(kTooltipLength) + u'…' : label;
        case Qt::CheckStateRole:
            return m_selected->contains(key) ? Qt::Checked : Qt::Unchecked;
        case kKeyRole:
            return key;
        default:
            return {};
        }
    }

    // The set changes first, so that a view repainting on dataChanged, and then the callback, both
    // find the new state. The callback runs even when the state was already the requested one, and
    // may be empty.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        const QString& key = m_items[index.row()].first;
        // Any state other than Checked removes the key, a partial one included.
        if (value.value<Qt::CheckState>() == Qt::Checked)
            m_selected->insert(key);
        else
            m_selected->remove(key);
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        if (m_onChanged)
            m_onChanged();
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    }

    QModelIndex indexOf(const QString& key) const
    {
        // Searches from the top, so the first row wins if a key occurs twice.
        for (int row = 0; row < m_items.size(); ++row) {
            if (m_items[row].first == key)
                return index(row);
        }
        return {};
    }

private:
    QList<QPair<QString, QString>> m_items;
    std::shared_ptr<QSet<QString>> m_selected;
    std::function<void()> m_onChanged;
};

// A whole row is the check box: a click anywhere on it, or Space, toggles it.
class ChecklistDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Rows a little taller than the text, so that they are easy to hit and to tell apart.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, kRowPadding);
    }

protected:
    // Returning true marks the event as handled. The check state is reversed on release of the
    // left button inside the row, or on Space or Select.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            // Claims the press without toggling, as the release does that. A double click
            // therefore brings two releases and toggles twice, ending where it began.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        if (!toggle)
            return false;
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

} // namespace

Checklist::Checklist(QList<QPair<QString, QString>> items, std::shared_ptr<QSet<QString>> selectedKeys,
                     std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (items.isEmpty()) {
        auto* empty = new QLabel(appLocalizationsOf().noItemsToSelectMessage(), this);
        empty->setObjectName(QStringLiteral("checklist-empty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        // Leaves m_view null, which view() and indexOf report as no view and an invalid index.
        return;
    }
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("checklist"));
    // setModel and setItemDelegate do not take ownership, so the view is made the parent of both
    // and deletes them with itself.
    m_view->setModel(new ChecklistModel(std::move(items), std::move(selectedKeys), std::move(onChanged), m_view));
    m_view->setItemDelegate(new ChecklistDelegate(m_view));
    // Lets the view measure one row and use its size for all, which keeps very long lists quick.
    // It relies on each label being a single line.
    m_view->setUniformItemSizes(true);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The check mark alone shows what is chosen. The view still has a current row, which Space
    // needs.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    // Turns off text editors only; the view still offers mouse and key events to the delegate's
    // editorEvent.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(m_view);
}

QModelIndex Checklist::indexOf(const QString& key) const
{
    // The cast relies on the view keeping the model set in the constructor.
    return m_view ? static_cast<const ChecklistModel*>(m_view->model())->indexOf(key) : QModelIndex();
}

} // namespace dorvalink::shell
