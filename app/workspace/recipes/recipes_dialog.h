#pragma once

// The recipes dialog: the saved recipes with rename and delete, a click on a row applies the recipe, and a
// button saves the current settings as a new recipe. The list follows the document while the dialog is
// open: a change of the recipes remakes the rows from the first one that changed.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorvalink::workspace {

class RecipeController;
class WorkspaceDocument;

// Runs a recipe action nobody waits for; a failure is shown in a message.
using RecipeActionRunner = std::function<void(QCoro::Task<bool> action)>;

class RecipesDialog : public QWidget {
    Q_OBJECT
public:
    RecipesDialog(const WorkspaceDocument& document, RecipeController& recipes, RecipeActionRunner runAction,
                  QWidget* parent = nullptr);

private:
    void refreshNotice();
    // Remakes the rows from `first` on; the rows before it stay.
    void refreshRows(int first);
    QWidget* makeRow(int index);

    QPointer<const WorkspaceDocument> m_document;
    QPointer<RecipeController> m_recipes;
    RecipeActionRunner m_runAction;
    QLabel* m_notice;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QPushButton* m_newButton;
};

// Done when the dialog has closed.
QCoro::Task<void> openRecipesDialog(QWidget* parent, const WorkspaceDocument& document, RecipeController& recipes,
                                    RecipeActionRunner runAction);

} // namespace dorvalink::workspace
