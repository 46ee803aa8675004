#pragma once

// The rows of the source PDF list: one 46-pixel row per path with 2 pixels between rows, the document's
// name on one line, the selected row in the accent colour. A list view over a model, so hundreds of files
// cost only the rows in view; one remove button floats over the row under the pointer.

#include "shell/kit/text_list_model.h"

#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <optional>

class QToolButton;

namespace dorvalink::workspace {

inline constexpr int kSourceRowHeight = 46;
inline constexpr int kSourceRowGap = 2;

// The listed paths; rows show the names, the selected path draws as selected.
class SourcePdfListModel : public shell::TextListModel {
    Q_OBJECT
public:
    static constexpr int kSelectedRole = Qt::UserRole + 1;
    static constexpr int kPathRole = Qt::UserRole + 2;

    using TextListModel::TextListModel;

    void setSelectedPath(const std::optional<QString>& path);
    const std::optional<QString>& selectedPath() const { return m_selected; }

    QVariant data(const QModelIndex& index, int role) const override;

private:
    void refreshRowOf(const std::optional<QString>& path);

    std::optional<QString> m_selected;
};

class SourcePdfRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class SourcePdfList : public QListView {
    Q_OBJECT
public:
    explicit SourcePdfList(QWidget* parent = nullptr);

    SourcePdfListModel* listModel() const { return m_model; }
    QToolButton* removeButton() const { return m_remove; }
    // The row whose remove button shows; -1 for none.
    int removeRow() const { return m_removeRow; }
    // The row's rectangle in the viewport.
    QRect rowRect(int row) const { return visualRect(m_model->index(row)).adjusted(0, kSourceRowGap, 0, 0); }

    // Scrolls smoothly (80 ms, easing out) to the offset, clamped to the list's range.
    void animateScrollTo(double offset);

Q_SIGNALS:
    void rowPressed(int row);
    void removeRequested(int row);
    void focusChanged(bool hasFocus);

protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void hoverRow(int row);
    void placeRemoveButton();

    SourcePdfListModel* m_model;
    QToolButton* m_remove;
    int m_removeRow = -1;
};

} // namespace dorvalink::workspace
