#pragma once

// The bulk-add dialog's list of lines to add: a model that follows the lines with the smallest change (so a
// keystroke touches one row and the list keeps its scroll position), and a delegate that draws each row as
// its ordinal and the line in an outlined chip, on one line.

#include "shell/kit/text_list_model.h"

#include <QStyledItemDelegate>

namespace dorvalink::workspace {

// The automation key of a row's part ("bulk-watermark-chip-" or "bulk-watermark-number-" + ordinal).
inline constexpr int kAutomationKeyRole = Qt::UserRole + 1;
inline constexpr int kNumberAutomationKeyRole = Qt::UserRole + 2;

// The lines to add; a tooltip shows the start of a long line.
class BulkAddPreviewModel : public shell::TextListModel {
    Q_OBJECT
public:
    using TextListModel::TextListModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

class BulkAddPreviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kNumberWidth = 24;
    static constexpr int kNumberGap = 8;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace dorvalink::workspace
