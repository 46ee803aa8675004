#include "workspace/recipes/recipes_dialog.h"

#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/text_size.h"
#include "workspace/recipes/recipe_subtitle.h"
#include "workspace/workspace_screen_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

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
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

RecipesDialog::RecipesDialog(WorkspaceScreenState& state, QWidget* parent) : QWidget(parent), m_state(&state)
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
    scroll->setFixedSize(520, 390);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    connect(m_newButton, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->runRecipeAction(m_state->saveAsNewRecipe());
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

    // Each action ends in a change of the state; the list follows it while the dialog is open.
    connect(&state, &WorkspaceScreenState::changed, this, [this](WorkspaceConcerns concerns) {
        if (concerns & WorkspaceConcern::recipe)
            refresh();
    });
    refresh();
}

void RecipesDialog::refresh()
{
    if (!m_state)
        return;
    const WorkspaceScreenState& s = *m_state;
    m_notice->setText(s.recipeLoadNotice ? shell::translateForState(*s.recipeLoadNotice) : QString());
    m_notice->setVisible(s.recipeLoadNotice.has_value());
    m_newButton->setEnabled(s.isRecipeStoreReadable);

    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (s.savedRecipes.isEmpty()) {
        auto* empty = new QLabel(uiText(u"저장된 레시피가 없습니다."), m_list);
        empty->setObjectName(QStringLiteral("recipes-empty"));
        empty->setAlignment(Qt::AlignCenter);
        shell::setTextStyle(empty, shell::TextRole::bodyMedium);
        m_rows->addWidget(empty, 1);
        return;
    }
    for (int i = 0; i < s.savedRecipes.size(); ++i)
        m_rows->addWidget(makeRow(i));
    m_rows->addStretch(1);
}

QWidget* RecipesDialog::makeRow(int index)
{
    const WorkspaceScreenState& s = *m_state;
    const data::WatermarkPreset recipe = s.savedRecipes[index];
    const bool selected = s.activeRecipeId == recipe.id;
    const QPointer<WorkspaceScreenState> state = m_state;
    const QPointer<RecipesDialog> dialog(this);

    auto* row = new RecipeRow(
        [state, dialog, recipe] {
            if (!state)
                return;
            state->applyRecipe(recipe);
            if (dialog)
                shell::closeDialog(dialog);
        },
        m_list);
    row->setObjectName(QStringLiteral("preset-") + recipe.id);
    row->setProperty("selected", selected);
    row->setMinimumHeight(56);
    const QColor selectedFill = shell::appPaletteOf(this).highlightFill;
    row->setStyleSheet(QStringLiteral("#%1{border-radius:6px;background:%2}")
                           .arg(row->objectName(), selected ? selectedFill.name() : QStringLiteral("transparent")));

    auto* name = new QLabel(row);
    name->setObjectName(QStringLiteral("preset-title"));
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

    const auto runThenRefresh = [state](QCoro::Task<bool> (WorkspaceScreenState::*operation)(data::WatermarkPreset),
                                        const data::WatermarkPreset& target) {
        if (state)
            state->runRecipeAction(((*state).*operation)(target));
    };
    QToolButton* rename = shell::appIconButton(
        QStringLiteral("edit_outlined"), [runThenRefresh, recipe] { runThenRefresh(&WorkspaceScreenState::renameRecipe, recipe); },
        {uiText(u"이름 변경"), QStringLiteral("rename-") + recipe.id, 20, 36}, row);
    QToolButton* remove = shell::appIconButton(
        QStringLiteral("delete_outline"), [runThenRefresh, recipe] { runThenRefresh(&WorkspaceScreenState::deleteRecipe, recipe); },
        {uiText(u"삭제"), QStringLiteral("delete-") + recipe.id, 20, 36}, row);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addLayout(texts, 1);
    layout->addWidget(rename);
    layout->addWidget(remove);
    return row;
}

QCoro::Task<void> openRecipesDialog(QWidget* parent, WorkspaceScreenState& state)
{
    const QPointer<WorkspaceScreenState> guard(&state);
    shell::AppDialogBuilder builder = [guard](shell::AppDialogRoute&) -> QWidget* {
        if (!guard)
            return new QWidget;
        return new RecipesDialog(*guard);
    };
    QCoro::Task<std::optional<QVariant>> shown = shell::showAppDialogValue(parent, std::move(builder), true);
    co_await std::move(shown);
}

} // namespace dorvalink::workspace
