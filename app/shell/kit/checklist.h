#pragma once

// A list of rows with a check mark each, one per (key, label); the selected keys live in a set the caller
// owns and shares. Rows are items of one list view, not widgets, so that a library of many thousands of
// entries opens at once; a label shows on one line as plain text, cut with an ellipsis. A click anywhere
// on a row or Space on the current row toggles it. With no items it shows the catalogue's "nothing to
// select" message.

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QListView;

namespace dorvalink::shell {

class Checklist : public QWidget {
    Q_OBJECT
public:
    Checklist(QList<QPair<QString, QString>> items, std::shared_ptr<QSet<QString>> selectedKeys,
              std::function<void()> onChanged, QWidget* parent = nullptr);

    // The list view ("checklist"), none when the list is empty.
    QListView* view() const { return m_view; }
    // The row's place in the view, for tests that click it; invalid for an unknown key.
    QModelIndex indexOf(const QString& key) const;

private:
    QListView* m_view = nullptr;
};

} // namespace dorvalink::shell
