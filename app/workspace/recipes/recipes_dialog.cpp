/*
 * Builds the dialog's widgets once, then keeps the notice and the rows in step with the recipe
 * book and the controller's store state. A signal from the book leads to refreshRows, which drops
 * the layout items from the first changed index on and has makeRow build new ones. Clicks run the
 * other way: a row or button calls the controller, and the change comes back through those
 * signals, so no click handler edits the list itself. The document and the controller are held
 * through QPointer, because either may go away while the dialog is open.
 */
#include "workspace/recipes/recipes_dialog.h"

#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/text_size.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/recipes/recipe_subtitle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

// Translates at the moment of the call and returns a plain string, so a widget keeps that wording
// until its text is set again.
QString uiText(const char16_t* korean)
{
    return shell::translateForState(QString::fromUtf16(korean));
}

// A recipe row: a click anywhere but on its buttons applies the recipe.
class RecipeRow : public QWidget {
public:
    RecipeRow(std::function<void()> onClick, QWidget* parent) : QWidget(parent), m_onClick(std::move(onClick))
    {
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must still be inside the row, so dragging off it before letting go cancels
        // the click. The icon buttons take their own mouse events, which therefore do not arrive
        // here.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

RecipesDialog::RecipesDialog(const WorkspaceDocument& document, RecipeController& recipes, RecipeActionRunner runAction,
                             QWidget* parent)
    : QWidget(parent), m_document(&document), m_recipes(&recipes), m_runAction(std::move(runAction))
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    setObjectName(QStringLiteral("recipes-dialog"));

    auto* title = new QLabel(uiText(u"레시피"), this);
    shell::setTextStyle(title, shell::TextRole::titleLarge);
    auto* intro = new QLabel(
        uiText(u"레시피는 색상·위치·정렬·미세 위치를 포함한 PDF 결과 설정을 저장합니다. PDF 암호 값은 저장하지 않습니다."), this);
    intro->setWordWrap(true);
    intro->setMaximumWidth(520);
    shell::setTextStyle(intro, shell::TextRole::bodyMedium);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("recipes-load-notice"));
    m_notice->setWordWrap(true);
    m_notice->setMaximumWidth(520);
    shell::setTextStyle(m_notice, shell::TextRole::bodyMedium);
    m_notice->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).caution.name()));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("recipes-list"));
    // makeRow computes its text width from this same 520, so the two numbers must change together.
    scroll->setFixedSize(520, 390);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    scroll->setWidget(m_list);

    QPushButton* close = shell::makeAppButton(texts.closeButton(), shell::AppButtonVariant::text,
                                              QStringLiteral("recipes-close"), this);
    connect(close, &QPushButton::clicked, this, [this] { shell::closeDialog(this); });
    m_newButton = shell::makeAppButton(uiText(u"새 레시피"), shell::AppButtonVariant::filled,
                                       QStringLiteral("recipes-new"), this);
    m_newButton->setIcon(shell::makeAppIcon(QStringLiteral("add"), palette().color(QPalette::HighlightedText)));
    // The controller call creates the task and the runner takes it over. The new row appears
    // later, through recipesChanged.
    connect(m_newButton, &QPushButton::clicked, this, [this] {
        if (m_recipes)
            m_runAction(m_recipes->saveAsNewRecipe());
    });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(m_newButton);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title);
    column->addSpacing(14);
    column->addWidget(intro);
    column->addSpacing(10);
    column->addWidget(m_notice);
    column->addSpacing(12);
    column->addWidget(scroll);
    column->addSpacing(16);
    column->addLayout(buttons);

    // Each action ends in a change of the recipes; the list follows it while the dialog is open.
    const RecipeBook& book = document.recipeBook();
    // The signal's first argument is the index of the first changed recipe, and the rows before it
    // are kept. The dialog is the connection's context, so the connection ends with it.
    connect(&book, &RecipeBook::recipesChanged, this, [this](int first, int) { refreshRows(first); });
    // The rows of the recipe that was active and of the one that is now change their look.
    connect(&book, &RecipeBook::activeRecipeChanged, this, [this] { refreshRows(0); });
    connect(&recipes, &RecipeController::storeStateChanged, this, &RecipesDialog::refreshNotice);
    // The signals report later changes only, so the first contents are filled in by hand.
    refreshNotice();
    refreshRows(0);
}

void RecipesDialog::refreshNotice()
{
    if (!m_recipes)
        return;
    // The notice is kept as Korean source text and translated when shown. Without one the label is
    // hidden as well as emptied, and saving a new recipe is possible only while the store can be
    // read.
    const std::optional<QString>& notice = m_recipes->loadNotice();
    m_notice->setText(notice ? shell::translateForState(*notice) : QString());
    m_notice->setVisible(notice.has_value());
    m_newButton->setEnabled(m_recipes->isStoreReadable());
}

// Layout item i is the row of recipe i, followed by one stretch, or the layout holds just the
// empty-list message. With five recipes and `first` 3, items 3, 4 and the stretch are removed,
// then rows 3 and 4 and a new stretch are added. If the last of five was deleted and `first` is 4,
// its row and the stretch go and only the stretch returns.
void RecipesDialog::refreshRows(int first)
{
    if (!m_document)
        return;
    const QList<data::WatermarkPreset>& recipes = m_document->recipeBook().recipes();
    // The empty list's message and the stretch after the rows are never kept.
    const int kept = recipes.isEmpty() ? 0 : std::min(first, int(recipes.size()));
    while (m_rows->count() > kept) {
        // Taking an item shifts the later ones down, so the index stays at `kept`. The stretch has
        // no widget, and deleting an item does not delete the widget it placed.
        QLayoutItem* item = m_rows->takeAt(kept);
        if (QWidget* widget = item->widget()) {
            // A row can be removed from within its own click handler, when applying its recipe
            // changes the active one. Deferred deletion keeps the row and its running callback
            // alive until control is back in the event loop, and hiding it takes it off the screen
            // at once.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (recipes.isEmpty()) {
        auto* empty = new QLabel(uiText(u"저장된 레시피가 없습니다."), m_list);
        empty->setObjectName(QStringLiteral("recipes-empty"));
        empty->setAlignment(Qt::AlignCenter);
        shell::setTextStyle(empty, shell::TextRole::bodyMedium);
        m_rows->addWidget(empty, 1);
        return;
    }
    for (int i = kept; i < recipes.size(); ++i)
        m_rows->addWidget(makeRow(i));
    // Takes up the spare height, so a few rows stay together at the top.
    m_rows->addStretch(1);
}

// Expects a live document and a valid index, both ensured by refreshRows. The recipe is copied, so
// the handlers below keep the values the row was built from even if the book's list changes. They
// capture guards and copies instead of the dialog itself.
QWidget* RecipesDialog::makeRow(int index)
{
    const RecipeBook& book = m_document->recipeBook();
    const data::WatermarkPreset recipe = book.recipes()[index];
    const bool selected = book.activeRecipeId() == recipe.id;
    const QPointer<RecipeController> recipes = m_recipes;
    const QPointer<RecipesDialog> dialog(this);

    auto* row = new RecipeRow(
        [recipes, dialog, recipe] {
            if (!recipes)
                return;
            // Applying sends out notifications that may end the dialog, hence the second guard
            // before closing it.
            recipes->applyRecipe(recipe);
            if (dialog)
                shell::closeDialog(dialog);
        },
        m_list);
    row->setObjectName(QStringLiteral("preset-") + recipe.id);
    row->setProperty("selected", selected);
    row->setMinimumHeight(56);
    const QColor selectedFill = shell::appPaletteOf(this).highlightFill;
    // The object name serves as the style selector, which limits the fill to the row and keeps it
    // off the labels inside.
    row->setStyleSheet(QStringLiteral("#%1{border-radius:6px;background:%2}")
                           .arg(row->objectName(), selected ? selectedFill.name() : QStringLiteral("transparent")));

    auto* name = new QLabel(row);
    name->setObjectName(QStringLiteral("preset-title"));
    // Recipe names are free text; as plain text, any markup characters in them are shown
    // literally.
    name->setTextFormat(Qt::PlainText);
    shell::setTextStyle(name, shell::TextRole::titleSmall);
    if (selected)
        name->setStyleSheet(QStringLiteral("color:%1").arg(palette().color(QPalette::Highlight).name()));
    auto* subtitle = new QLabel(row);
    subtitle->setObjectName(QStringLiteral("preset-subtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    shell::setTextStyle(subtitle, shell::TextRole::bodySmall);
    subtitle->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).mutedText.name()));
    const QString subtitleText = recipeSubtitle(recipe.settings, shell::appLocalizationsOf().systemDefaultFontLabel());
    // One line each, cut with an ellipsis to the row's width.
    const int textWidth = 520 - 16 - 2 * 36 - 16;
    name->setText(name->fontMetrics().elidedText(recipe.name, Qt::ElideRight, textWidth));
    subtitle->setText(subtitle->fontMetrics().elidedText(subtitleText, Qt::ElideRight, textWidth));
    name->setToolTip(recipe.name);
    subtitle->setToolTip(subtitleText);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(subtitle);

    const RecipeActionRunner run = m_runAction;
    QToolButton* rename = shell::appIconButton(
        QStringLiteral("edit_outlined"),
        [recipes, run, recipe] {
            if (recipes)
                run(recipes->renameRecipe(recipe));
        },
        {uiText(u"이름 변경"), QStringLiteral("rename-") + recipe.id, 20, 36}, row);
    QToolButton* remove = shell::appIconButton(
        QStringLiteral("delete_outline"),
        [recipes, run, recipe] {
            if (recipes)
                run(recipes->deleteRecipe(recipe));
        },
        {uiText(u"삭제"), QStringLiteral("delete-") + recipe.id, 20, 36}, row);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addLayout(texts, 1);
    layout->addWidget(rename);
    layout->addWidget(remove);
    return row;
}

QCoro::Task<void> openRecipesDialog(QWidget* parent, const WorkspaceDocument& document, RecipeController& recipes,
                                    RecipeActionRunner runAction)
{
    const QPointer<const WorkspaceDocument> documentGuard(&document);
    const QPointer<RecipeController> recipesGuard(&recipes);
    // The dialog code calls the builder, so it carries guards instead of references. It has to
    // return a widget in any case, and an empty one stands in when the document or controller is
    // gone.
    shell::AppDialogBuilder builder = [documentGuard, recipesGuard, runAction](shell::AppDialogRoute&) -> QWidget* {
        if (!documentGuard || !recipesGuard)
            return new QWidget;
        return new RecipesDialog(*documentGuard, *recipesGuard, runAction);
    };
    QCoro::Task<std::optional<QVariant>> shown = shell::showAppDialogValue(parent, std::move(builder), true);
    // The value the dialog closes with is dropped; a caller learns only that it has closed.
    co_await std::move(shown);
}

} // namespace dorvalink::workspace
