#pragma once

// The font menu of the recipe panel: a field-like button that shows the chosen entry, and a popup list of
// every entry below it (a view over a model: a machine may hold thousands of fonts). Typing a letter while
// the list has the focus jumps to the first entry whose name starts with it.

#include "workspace/recipes/font_choice_entry.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

class QFrame;

namespace dorvalink::workspace {

class FontChoiceModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The row's automation key: "font-choice-" and the entry's value.
    static constexpr int AutomationKeyRole = Qt::UserRole + 1;
    static constexpr int ValueRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    // Resets the model only when the entries changed; the selected row is drawn in `selectedColor`.
    void setEntries(const QList<FontChoiceEntry>& entries, const QString& selectedValue, const QColor& selectedColor);
    const QList<FontChoiceEntry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<FontChoiceEntry> m_entries;
    QString m_selected;
    QColor m_selectedColor;
};

// The popup's list: Escape closes the menu, a typed letter jumps; other keys are left to the parent.
class FontChoiceListView : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 34;

    explicit FontChoiceListView(QWidget* parent = nullptr);
    // Scrolls so that `row` comes to the top where the list's length allows.
    void jumpToRow(int row);

Q_SIGNALS:
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class FontChoiceList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuHeight = 390;

    FontChoiceList(std::function<void(const QString& value)> onSelected, QWidget* parent = nullptr);
    ~FontChoiceList() override;

    // The entries, the value shown, and the text the button shows when no entry has that value.
    void setEntries(const QList<FontChoiceEntry>& entries, const QString& selectedValue, const QString& unmatchedLabel);

    QPushButton* button() const { return m_button; }
    FontChoiceListView* listView() const { return m_list; }
    const FontChoiceModel& model() const { return *m_model; }
    bool isMenuOpen() const;
    QString shownLabel() const;

    void openMenu();
    void closeMenu();
    // Picks the entry in `row` as a press on that row does.
    void pickRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onButtonPressed();

    std::function<void(const QString&)> m_onSelected;
    QPushButton* m_button;
    QPointer<QFrame> m_popup;
    FontChoiceListView* m_list;
    FontChoiceModel* m_model;
    QString m_selectedValue;
    QString m_unmatchedLabel;
    // The popup closed for a press outside it during this turn of the event loop: a press on the button
    // that closed it must not open it again.
    bool m_closedByOutsidePress = false;
    bool m_closingMenu = false;
};

} // namespace dorvalink::workspace
