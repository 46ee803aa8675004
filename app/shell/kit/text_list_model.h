#pragma once

// A list model over texts that follows a new list with the smallest change it can tell: rows that changed
// in place, and one block of rows that appeared or went. Views keep their scroll position and hover, and a
// keystroke or an append costs what changed, not the whole list.

#include <QAbstractListModel>
#include <QStringList>

namespace dorvalink::shell {

class TextListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    const QStringList& texts() const { return m_texts; }
    // Replaces the texts, reporting only the rows that changed, appeared or went.
    void setTexts(const QStringList& texts);
    // Inserts `texts` as rows from `first` on (clamped to the list's end).
    void insertTexts(int first, const QStringList& texts);
    // Removes rows first..last, as far as they exist.
    void removeTexts(int first, int last);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The text as Qt::DisplayRole.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList m_texts;
};

} // namespace dorvalink::shell
