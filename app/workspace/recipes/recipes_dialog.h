#pragma once

// The recipes dialog: the saved recipes with rename and delete, a click on a row applies the recipe, and a
// button saves the current settings as a new recipe. The list follows the state while the dialog is open.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorvalink::workspace {

class WorkspaceScreenState;

class RecipesDialog : public QWidget {
    Q_OBJECT
public:
    explicit RecipesDialog(WorkspaceScreenState& state, QWidget* parent = nullptr);

    // Rebuilds the notice and the rows from the state.
    void refresh();

private:
    QWidget* makeRow(int index);

    QPointer<WorkspaceScreenState> m_state;
    QLabel* m_notice;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QPushButton* m_newButton;
};

// Done when the dialog has closed.
QCoro::Task<void> openRecipesDialog(QWidget* parent, WorkspaceScreenState& state);

} // namespace dorvalink::workspace
