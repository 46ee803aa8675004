/*
 * Builds a scrolling column of controls for the document's current watermark recipe and keeps it
 * in step with that recipe. An edit goes out through RecipeController, or through a callback in
 * the panel's inputs for fonts, colour and messages, and the controls are refreshed when the
 * document, the recipe book or the controller signals a change. The sync methods do that refresh,
 * and many of them compare before writing, so an unchanged widget is left alone. The build methods
 * must all have run before the first sync, because the sync methods use the widget pointers
 * without testing them. Fixed captions are registered with a shared text holder, while texts that
 * depend on state are worked out again in each sync.
 */
#include "workspace/recipes/recipe_panel.h"

#include "localization/korean_translation.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_checkbox.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/section_panel.h"
#include "shell/kit/segmented_button_row.h"
#include "shell/kit/small_icons.h"
#include "shell/kit/text_size.h"
#include "shell/kit/translated_texts.h"
#include "workspace/control/font_controller.h"
#include "workspace/control/recipe_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/models/field_binding.h"
#include "workspace/recipes/font_choice_list.h"
#include "workspace/recipes/recipes_dialog.h"
#include "workspace/recipes/setting_slider_row.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

// Translates at the moment of the call and registers nothing, so a text made here goes stale when
// the UI language changes. The sync methods call it again on each run, and the constructor runs
// sync() on a language change for that reason.
QString uiText(const char16_t* korean)
{
    return shell::translateForState(QString::fromUtf16(korean));
}

// A caption above a group of controls: 13, semi-bold.
QLabel* sectionLabel(shell::TranslatedTexts& texts, const char16_t* korean, QWidget* parent)
{
    auto* label = new QLabel(parent);
    shell::setTextSize(label, 13, QFont::DemiBold);
    texts.setText(label, QString::fromUtf16(korean));
    return label;
}

// The row goes into a layout, while the box and label are handed back so that a sync method can
// change them later. The label is a separate widget, so disabling the box does not grey it; the
// open-password row has to disable both.
struct CheckBoxRow {
    QWidget* row;
    shell::AppCheckbox* box;
    QLabel* label;
};

// A line 30 high: the check box, then its label on one line.
CheckBoxRow settingCheckBoxRow(shell::TranslatedTexts& texts, const QString& key, const char16_t* korean,
                               std::function<void(bool)> onChanged, bool value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setFixedHeight(30);
    auto* box = new shell::AppCheckbox(value, std::move(onChanged), std::nullopt, shell::amberAccent(), row);
    box->setObjectName(key);
    // The visible text belongs to a sibling label, so the box needs a name of its own for screen
    // readers.
    texts.setAccessibleName(box, QString::fromUtf16(korean));
    auto* text = new QLabel(row);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    text->setTextFormat(Qt::PlainText);
    shell::setTextSize(text, 13);
    texts.setText(text, QString::fromUtf16(korean));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(box);
    layout->addWidget(text, 1);
    return {row, box, text};
}

// The colour button: a small square of the recipe colour.
class ColorSquareButton : public QToolButton {
public:
    explicit ColorSquareButton(QWidget* parent) : QToolButton(parent) { setFixedSize(28, 28); }
    // Takes the colour as 0xRRGGBB. Every recipe sync calls this, so the comparison avoids a
    // repaint when another setting changed.
    void setRgb(int rgb)
    {
        if (rgb != m_rgb) {
            m_rgb = rgb;
            update();
        }
    }

protected:
    // Lets the base class draw the button and its hover state first, then puts the square on top.
    // With a 28 wide button and a side of 17.3 the square starts 5.35 from each edge.
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = 17.3;
        painter.setPen(QPen(shell::themeColorsOf(this).outline, 1));
        // The stored value has no alpha byte, so the OR fills it in: 0x112233 becomes 0xFF112233,
        // fully opaque.
        painter.setBrush(QColor::fromRgb(QRgb(0xFF000000u | unsigned(m_rgb))));
        painter.drawRoundedRect(QRectF((width() - side) / 2, (height() - side) / 2, side, side), 3, 3);
    }

private:
    int m_rgb = 0;
};

// One cell of the anchor grid: a rounded box with a dot in its middle.
class AnchorCell : public QToolButton {
public:
    explicit AnchorCell(QWidget* parent) : QToolButton(parent) { setFixedSize(28, 24); }
    // Painting reads m_selected; the dynamic property mirrors it, so the state can also be read
    // from outside through QObject, where this local class is not known.
    void setSelected(bool selected)
    {
        if (selected != m_selected) {
            m_selected = selected;
            setProperty("selected", selected);
            update();
        }
    }

protected:
    // Draws the whole cell without calling the base class, so no style frame or icon appears. A
    // selected cell is an accent box with a white dot; the others have an accent dot on a plain
    // fill, or on the control colour under the mouse.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = shell::amberAccent();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? accent : (underMouse() ? shell::themeColorsOf(this).control
                                                             : shell::appPaletteOf(this).highlightFill));
        // Pulling each side in by 1 turns the 28 by 24 cell into a 26 by 22 box, which keeps the
        // smoothed edge inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        painter.setBrush(m_selected ? QColor(Qt::white) : accent);
        painter.drawEllipse(QRectF(rect()).center(), 3, 3);
    }

private:
    bool m_selected = false;
};

// Listed row by row from the top left. The index is also the cell number and the value cast to
// WatermarkAnchor, so the order here must match that enum: index 5 is row 1, column 2, the middle
// right.
constexpr std::array<const char16_t*, 9> kAnchorTooltips{u"왼쪽 위",   u"가운데 위", u"오른쪽 위",
                                                         u"왼쪽 중간", u"가운데",    u"오른쪽 중간",
                                                         u"왼쪽 아래", u"가운데 아래", u"오른쪽 아래"};
// Position in this array is also the position in m_anglePresets, which syncSettings walks with the
// same index.
constexpr std::array<int, 3> kAnglePresets{-45, 0, 45};

// Matches on the start of the locale name, so "en_US" and "en_GB" both count as English. With no
// locale controller the answer is false and the ordinary translation path is used.
bool englishUi()
{
    const shell::LocaleController* controller = shell::localeControllerOf();
    return controller && controller->locale().name().startsWith(QLatin1String("en"));
}

// Both variants keep the same padding, radius and missing border, so a button does not change size
// when the selection moves. The selected one uses the accent for its text and, at alpha 26 of 255,
// about a tenth, for its background.
QString presetStyle(bool selected)
{
    const QColor accent = shell::amberAccent();
    return selected ? QStringLiteral("QPushButton{color:%1;background:rgba(%2,%3,%4,26);border:none;border-radius:4px;"
                                     "padding:2px 8px}")
                          .arg(accent.name())
                          .arg(accent.red())
                          .arg(accent.green())
                          .arg(accent.blue())
                    : QStringLiteral("QPushButton{background:transparent;border:none;border-radius:4px;padding:2px 8px}");
}

} // namespace

// The text holder is created in the initialiser list because both build methods register captions
// with it. Signals are connected after the widgets exist, and the closing sync() fills in what the
// build methods left empty.
RecipePanel::RecipePanel(const WorkspaceDocument& document, RecipeController& recipes, RecipePanelInputs inputs,
                         QWidget* parent)
    : QWidget(parent), m_document(&document), m_recipes(&recipes), m_inputs(std::move(inputs)),
      m_texts(new shell::TranslatedTexts(this))
{
    setObjectName(QStringLiteral("workspace-recipe-panel"));
    shell::SectionPanelParts parts;
    parts.leadingIcon = QStringLiteral("tune");
    parts.trailing = buildHeaderActions();
    parts.body = buildBody();
    auto* frame = new shell::SectionPanel(parts, this);
    m_texts->setText(frame->titleLabel(), QStringLiteral("레시피"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    connect(&document, &WorkspaceDocument::recipeChanged, this, &RecipePanel::syncSettings);
    // The list of recipes and the choice of the active one are signalled by the book, not by the
    // document, so these connections need the book itself.
    const RecipeBook& book = document.recipeBook();
    connect(&book, &RecipeBook::recipesChanged, this, &RecipePanel::syncRecipes);
    connect(&book, &RecipeBook::activeRecipeChanged, this, &RecipePanel::syncRecipes);
    connect(&recipes, &RecipeController::storeStateChanged, this, &RecipePanel::syncStoreState);
    connect(&recipes, &RecipeController::advancedSettingsToggled, this, &RecipePanel::syncAdvancedBand);
    // Fonts can change without any change to the recipe, so the font list has its own trigger
    // besides the one in syncSettings.
    m_inputs.followFonts(this, [this] { syncFonts(); });
    // The registered captions are not enough here: the picker's first entry, the raster caption,
    // the permission labels and the default font name come from uiText and have to be computed
    // again.
    shell::followUiLanguage(this, [this] { sync(); });
    sync();
}

// Makes the three title bar buttons. Save and update are kept as members because syncStoreState
// and syncRecipes enable and disable them; the manage button is not touched again.
QWidget* RecipePanel::buildHeaderActions()
{
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The click handlers hold this guarded copy, which turns null when the controller is
    // destroyed, so a late click does nothing. The runner is copied as well, so the first two
    // handlers do not need the panel.
    const QPointer<RecipeController> recipes = m_recipes;
    const RecipeActionRunner runRecipeAction = m_inputs.runRecipeAction;
    m_saveNewButton = shell::appIconButton(
        QStringLiteral("note_add_outlined"),
        [recipes, runRecipeAction] {
            if (recipes)
                runRecipeAction(recipes->saveAsNewRecipe());
        },
        {QString(), QStringLiteral("recipe-save-new"), 20, 0}, actions);
    m_texts->setToolTip(m_saveNewButton, QStringLiteral("새 레시피 저장"));
    m_updateButton = shell::appIconButton(
        QStringLiteral("edit_note_outlined"),
        [recipes, runRecipeAction] {
            if (recipes)
                runRecipeAction(recipes->updateActiveRecipe());
        },
        {QString(), QStringLiteral("recipe-update"), 20, 0}, actions);
    m_texts->setToolTip(m_updateButton, QStringLiteral("레시피 업데이트"));
    // This handler does capture the panel, for its document and its inputs. The dialog gets the
    // top-level window as parent rather than this narrow panel, and the runner so that it can
    // start recipe actions of its own.
    QToolButton* manage = shell::appIconButton(
        QStringLiteral("tune"),
        [this, recipes, runRecipeAction] {
            if (recipes && m_document)
                m_inputs.runAction(openRecipesDialog(window(), *m_document, *recipes, runRecipeAction));
        },
        {QString(), QStringLiteral("recipe-settings-gear"), 20, 0}, actions);
    m_texts->setToolTip(manage, QStringLiteral("레시피 저장·관리"));
    row->addWidget(m_saveNewButton);
    row->addWidget(m_updateButton);
    row->addWidget(manage);
    return actions;
}

// Adds the controls in the order they appear on screen. Most are created without a meaningful
// value and get theirs from the first sync; the check boxes and sliders start from the recipe
// directly.
QWidget* RecipePanel::buildBody()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("recipe-settings-scroll"));
    // The content follows the width of the viewport, which fits with the horizontal scroll bar
    // being switched off: long texts must wrap or shrink instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Created without a parent because setWidget at the end hands ownership to the scroll area.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("recipe-settings-panel"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 10, 12, 16);
    column->setSpacing(8);
    const data::WatermarkSettings& shown = m_document->recipe();

    m_modifiedMarker = new QLabel(content);
    m_texts->setText(m_modifiedMarker, QStringLiteral("(레시피가 변경됨)"));
    m_modifiedMarker->setObjectName(QStringLiteral("recipe-modified-marker"));
    m_modifiedMarker->setAlignment(Qt::AlignRight);
    shell::setTextSize(m_modifiedMarker, 13);
    m_modifiedMarker->setStyleSheet(QStringLiteral("color:%1").arg(shell::themeColorsOf(this).error.name()));
    column->addWidget(m_modifiedMarker);

    m_picker = new QComboBox(content);
    m_texts->setAccessibleName(m_picker, QStringLiteral("레시피 선택"));
    shell::setTextSize(m_picker, 13);
    // QComboBox emits activated when the user picks an entry, not when code sets the index, so
    // syncPicker cannot trigger a selection. The item data carries the recipe id, or the "no
    // recipe" value for the first entry.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (m_recipes)
            m_recipes->selectRecipeFromPicker(m_picker->itemData(index).toString());
    });
    column->addWidget(m_picker);

    column->addWidget(buildStyleLine());

    column->addWidget(sectionLabel(*m_texts, u"글꼴", content));
    // A chosen font goes to the inputs' callback instead of updateRecipeSetting; syncFonts later
    // asks the same inputs which entry is selected.
    m_fonts = new FontChoiceList(
        [this](const QString& value) { m_inputs.chooseFont(value); },
        content);
    column->addWidget(m_fonts);
    m_fontNotice = new QLabel(content);
    m_fontNotice->setObjectName(QStringLiteral("recipe-font-notice"));
    m_fontNotice->setWordWrap(true);
    shell::setTextSize(m_fontNotice, 13);
    m_fontNotice->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).caution.name()));
    column->addWidget(m_fontNotice);

    // The label is left empty here and filled by the loop below, so that it can follow the UI
    // language.
    m_size = makeSliderRow(QString(), 10, 100, QStringLiteral("pt"), 1, QStringLiteral("recipe-font-size"),
                           &data::WatermarkSettings::fontSize);
    // The range stays in the stored unit, a fraction from 0.05 to 0.9. The scale of 100 goes with
    // the percent unit, so 0.05 stands for 5% and 0.9 for 90%.
    m_opacity = makeSliderRow(QString(), 0.05, 0.9, QStringLiteral("%"), 100,
                              QStringLiteral("recipe-opacity"), &data::WatermarkSettings::opacity);
    m_rotation = makeSliderRow(QString(), -180, 180, QStringLiteral("°"), 1, QStringLiteral("recipe-angle"),
                               &data::WatermarkSettings::rotationDegrees);
    const std::array<std::pair<SettingSliderRow*, const char16_t*>, 3> sliderLabels{
        {{m_size, u"크기"}, {m_opacity, u"투명도"}, {m_rotation, u"각도"}}};
    for (const auto& [row, korean] : sliderLabels) {
        // A slider row is not a plain label, so it is registered with a function that passes each
        // new translation to setLabel.
        m_texts->add(row, QString::fromUtf16(korean), [row](const QString& label) { row->setLabel(label); });
        column->addWidget(row);
    }
    column->addWidget(buildAnglePresets());

    column->addWidget(sectionLabel(*m_texts, u"정렬", content));
    const QPointer<RecipeController> guard = m_recipes;
    shell::SegmentedButtonStyle alignStyle;
    alignStyle.minimumSize = QSize(30, 25);
    // The segments start without text and unselected: icons and tooltips are added in the loop
    // below, and syncSettings marks the current one.
    m_alignment = new shell::SegmentedButtonRow(
        {QString(), QString(), QString()}, {false, false, false},
        [guard](int index) {
            if (!guard)
                return;
            // The segment number is used as the enum value, 0 for left, 1 for centre and 2 for
            // right. syncSettings makes the reverse conversion with the same numbers, so the icon
            // order and the enum must stay in line.
            const auto alignment = static_cast<data::WatermarkTextAlignment>(index);
            guard->updateRecipeSetting([alignment](data::WatermarkSettings& recipe) { recipe.textAlignment = alignment; });
        },
        alignStyle, content);
    m_alignment->setObjectName(QStringLiteral("watermark-alignment"));
    const std::array<std::pair<const char*, const char16_t*>, 3> alignIcons{
        {{"format_align_left", u"왼쪽"}, {"format_align_center", u"가운데"}, {"format_align_right", u"오른쪽"}}};
    for (int i = 0; i < 3; ++i) {
        QPushButton* segment = m_alignment->segment(i);
        segment->setIcon(shell::makeAppIcon(QString::fromLatin1(alignIcons[i].first)));
        segment->setIconSize(QSize(20, 20));
        // These buttons show nothing but an icon, so the tooltip and the accessible name are where
        // their meaning is put in words.
        m_texts->setToolTip(segment, QString::fromUtf16(alignIcons[i].second));
        m_texts->setAccessibleName(segment, QString::fromUtf16(alignIcons[i].second));
    }
    column->addWidget(m_alignment, 0, Qt::AlignLeft);

    m_advancedToggle = new QPushButton(content);
    m_texts->setText(m_advancedToggle, QStringLiteral("고급 설정"));
    m_advancedToggle->setObjectName(QStringLiteral("recipe-advanced-toggle"));
    m_advancedToggle->setFlat(true);
    m_advancedToggle->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:4px 0;border:none}"));
    shell::setTextSize(m_advancedToggle, 13, QFont::DemiBold);
    // The click changes nothing in the panel itself. The controller holds the open state, and its
    // advancedSettingsToggled signal brings syncAdvancedBand to show or hide the band.
    connect(m_advancedToggle, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->toggleAdvancedSettings();
    });
    column->addWidget(m_advancedToggle);
    column->addWidget(buildAdvancedBand());

    column->addWidget(buildRasterLine());
    m_rasterCaption = new QLabel(content);
    m_rasterCaption->setObjectName(QStringLiteral("image-pdf-caption"));
    m_rasterCaption->setIndent(30);
    shell::setTextSize(m_rasterCaption, 13);
    m_rasterCaption->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).mutedText.name()));
    column->addWidget(m_rasterCaption);

    // Protection and the open password have controller methods of their own, unlike the settings
    // that are written through updateRecipeSetting.
    const CheckBoxRow protect = settingCheckBoxRow(
        *m_texts, QStringLiteral("pdf-security-switch"), u"PDF 보안",
        [guard](bool value) {
            if (guard)
                guard->setProtectPdf(value);
        },
        shown.protectPdf, content);
    m_protect = protect.box;
    column->addWidget(protect.row);
    column->addWidget(buildPermissionButtons());

    const CheckBoxRow requirePassword = settingCheckBoxRow(
        *m_texts, QStringLiteral("pdf-open-password-switch"), u"열기 암호",
        [guard](bool value) {
            if (guard)
                guard->setRequireOpenPassword(value);
        },
        shown.requireOpenPassword, content);
    m_requirePassword = requirePassword.box;
    // Kept so that syncSettings can grey the label together with its box.
    m_requirePasswordLabel = requirePassword.label;
    column->addWidget(requirePassword.row);

    m_password = new QLineEdit(content);
    m_password->setObjectName(QStringLiteral("output-open-password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_texts->setPlaceholder(m_password, QStringLiteral("열기 암호 입력"));
    // This call replaces the whole set of hints, including those setEchoMode applied just before,
    // so each flag that keeps a hidden text out of prediction and input history is named again.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase
                                    | Qt::ImhNoPredictiveText);
    // The property takes a Unicode code point in decimal: 8226 is U+2022, a bullet, so the mask
    // does not depend on the platform style.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 8226"));
    // The password is bound to a field supplied by the inputs and not to a recipe setting, so
    // syncSettings changes the visibility of this line edit but never its text.
    bindTextField(m_password, *m_inputs.openPasswordField);
    column->addWidget(m_password);

    m_summary = new QLabel(content);
    m_summary->setObjectName(QStringLiteral("pdf-security-summary"));
    m_summary->setWordWrap(true);
    // Keeps the summary from being read as markup, whatever characters it contains.
    m_summary->setTextFormat(Qt::PlainText);
    shell::setTextSize(m_summary, 12);
    m_summary->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:6px;padding:8px}")
                                 .arg(shell::appPaletteOf(this).highlightFill.name()));
    column->addWidget(m_summary);
    // Takes up the spare height, so the controls stay together at the top in a tall panel.
    column->addStretch(1);

    scroll->setWidget(content);
    return scroll;
}

// Puts the caption, the colour square and the B, I, U buttons on one line; the caption has the
// stretch, which pushes the controls to the right.
QWidget* RecipePanel::buildStyleLine()
{
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    row->addWidget(sectionLabel(*m_texts, u"글씨 스타일", line), 1);

    const QPointer<RecipeController> guard = m_recipes;
    auto* color = new ColorSquareButton(line);
    color->setObjectName(QStringLiteral("watermark-color-picker-open"));
    m_texts->setToolTip(color, QStringLiteral("색상환에서 색상 선택"));
    m_texts->setAccessibleName(color, QStringLiteral("색상환에서 색상 선택"));
    connect(color, &QToolButton::clicked, this, [this] { m_inputs.chooseColor(); });
    // syncSettings casts this pointer back to ColorSquareButton without a check, so no other kind
    // of button may be stored here.
    m_colorButton = color;
    row->addWidget(color);

    shell::SegmentedButtonStyle style;
    style.minimumSize = QSize(27, 25);
    m_styles = new shell::SegmentedButtonRow(
        {QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("U")}, {false, false, false},
        [guard](int index) {
            if (!guard)
                return;
            // Flips the flag in the recipe instead of reading the button, so the recipe stays the
            // one source of the state. Index 0 is bold, 1 is italic and the remaining one is
            // underline, the order syncSettings uses for its list.
            guard->updateRecipeSetting([index](data::WatermarkSettings& recipe) {
                bool& flag = index == 0 ? recipe.bold : index == 1 ? recipe.italic : recipe.underline;
                flag = !flag;
            });
        },
        style, line);
    m_styles->setObjectName(QStringLiteral("watermark-text-styles"));
    const std::array<const char16_t*, 3> tips{u"굵게", u"기울임", u"밑줄"};
    for (int i = 0; i < 3; ++i) {
        QPushButton* segment = m_styles->segment(i);
        QFont font = segment->font();
        font.setBold(i == 0);
        font.setItalic(i == 1);
        font.setUnderline(i == 2);
        segment->setFont(font);
        m_texts->setToolTip(segment, QString::fromUtf16(tips[i]));
        m_texts->setAccessibleName(segment, QString::fromUtf16(tips[i]));
    }
    row->addWidget(m_styles);
    return line;
}

// Makes one slider tied to one double of the recipe through a pointer to member, so size, opacity,
// angle and both offsets share this code. The member is used twice, to write a changed value and
// to read the starting one, which is why a row made late still opens at the right position.
SettingSliderRow* RecipePanel::makeSliderRow(const QString& label, double minimum, double maximum, const QString& unit,
                                             double scale, const QString& key, double data::WatermarkSettings::* field)
{
    const QPointer<RecipeController> guard = m_recipes;
    SettingSliderRowHooks hooks;
    // Captures the controller guard and the member pointer by value and nothing of the panel. The
    // inner function runs against the recipe the controller passes in, not against a copy taken
    // here.
    hooks.onChanged = [guard, field](double value) {
        if (guard)
            guard->updateRecipeSetting([field, value](data::WatermarkSettings& recipe) { recipe.*field = value; });
    };
    // The hooks tell the inputs when a drag begins and ends, apart from the value changes in
    // between.
    hooks.onDragStart = m_inputs.sliderDragStarted;
    hooks.onDragEnd = m_inputs.sliderDragEnded;
    return new SettingSliderRow({label, {minimum, maximum, scale}, unit, key},
                                std::move(hooks), m_document->recipe().*field, this);
}

// Makes one button for each preset, centred by a stretch on either side. A click writes the same
// setting as the angle slider, so slider and buttons are brought into agreement by syncSettings.
QWidget* RecipePanel::buildAnglePresets()
{
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    const QPointer<RecipeController> guard = m_recipes;
    for (size_t i = 0; i < kAnglePresets.size(); ++i) {
        const int degrees = kAnglePresets[i];
        auto* button = new QPushButton(QString::number(degrees) + QStringLiteral("°"), line);
        // The sign is part of the name: the button for -45 is called "recipe-angle--45", with two
        // hyphens.
        button->setObjectName(QStringLiteral("recipe-angle-") + QString::number(degrees));
        button->setCursor(Qt::PointingHandCursor);
        shell::setTextSize(button, 12);
        button->setStyleSheet(presetStyle(false));
        connect(button, &QPushButton::clicked, this, [guard, degrees] {
            if (guard)
                guard->updateRecipeSetting([degrees](data::WatermarkSettings& recipe) { recipe.rotationDegrees = degrees; });
        });
        m_anglePresets[i] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    return line;
}

// Builds the band with the anchor grid alone. The offset sliders are made by syncAdvancedBand when
// the band opens, and they are appended to this layout, which is why it is kept as a member.
QWidget* RecipePanel::buildAdvancedBand()
{
    m_advancedBand = new QWidget(this);
    m_advancedLayout = new QVBoxLayout(m_advancedBand);
    m_advancedLayout->setContentsMargins(0, 0, 0, 0);
    m_advancedLayout->setSpacing(8);
    m_advancedLayout->addWidget(sectionLabel(*m_texts, u"위치", m_advancedBand));

    auto* gridBox = new QWidget(m_advancedBand);
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    const QPointer<RecipeController> guard = m_recipes;
    for (int i = 0; i < 9; ++i) {
        auto* cell = new AnchorCell(gridBox);
        cell->setObjectName(QStringLiteral("watermark-anchor-") + QString::number(i));
        m_texts->setToolTip(cell, QString::fromUtf16(kAnchorTooltips[size_t(i)]));
        m_texts->setAccessibleName(cell, QString::fromUtf16(kAnchorTooltips[size_t(i)]));
        connect(cell, &QToolButton::clicked, this, [guard, i] {
            if (guard)
                guard->updateRecipeSetting(
                    [i](data::WatermarkSettings& recipe) { recipe.anchor = static_cast<data::WatermarkAnchor>(i); });
        });
        // Splits the index row by row: cell 5 lands in row 5 / 3 = 1 and column 5 % 3 = 2, the
        // place its tooltip names.
        grid->addWidget(cell, i / 3, i % 3);
        // syncAdvancedBand casts these pointers to AnchorCell unchecked, so each entry must be
        // one.
        m_anchorCells[size_t(i)] = cell;
    }
    m_advancedLayout->addWidget(gridBox, 0, Qt::AlignHCenter);
    return m_advancedBand;
}

// Puts the check box, the resolution menu and the help button on one line. The menu sits in a box
// of its own, and syncSettings hides that box while rasterizing is off.
QWidget* RecipePanel::buildRasterLine()
{
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(6);
    const QPointer<RecipeController> guard = m_recipes;
    const CheckBoxRow rasterize = settingCheckBoxRow(
        *m_texts, QStringLiteral("image-pdf-checkbox"), u"이미지화",
        [guard](bool value) {
            if (guard)
                guard->updateRecipeSetting([value](data::WatermarkSettings& recipe) { recipe.rasterizePages = value; });
        },
        m_document->recipe().rasterizePages, line);
    m_rasterize = rasterize.box;
    row->addWidget(rasterize.row, 1);

    m_dpiBox = new QWidget(line);
    m_dpiBox->setObjectName(QStringLiteral("image-pdf-dpi"));
    m_dpiBox->setFixedWidth(108);
    auto* dpiLayout = new QHBoxLayout(m_dpiBox);
    dpiLayout->setContentsMargins(0, 0, 0, 0);
    m_dpi = new QComboBox(m_dpiBox);
    shell::setTextSize(m_dpi, 13);
    // The number is stored as item data next to the text, so reading and finding a resolution do
    // not depend on the " DPI" suffix.
    for (const int dpi : {150, 300})
        m_dpi->addItem(QString::number(dpi) + QStringLiteral(" DPI"), dpi);
    connect(m_dpi, &QComboBox::activated, this, [this, guard](int index) {
        // A negative index means no entry, and there would be no item data to read.
        if (!guard || index < 0)
            return;
        const int dpi = m_dpi->itemData(index).toInt();
        guard->updateRecipeSetting([dpi](data::WatermarkSettings& recipe) { recipe.rasterDpi = dpi; });
    });
    dpiLayout->addWidget(m_dpi);
    row->addWidget(m_dpiBox);

    QToolButton* help = shell::appIconButton(
        QStringLiteral("info_outline"),
        [this] {
            m_inputs.showMessage(QStringLiteral(
                    "본문과 워터마크를 한 이미지로 합쳐, 워터마크만 따로 선택해 삭제하기 어렵게 합니다.\n\n"
                    "글자 선택·검색과 링크·입력 양식 기능이 사라집니다. 파일 용량과 생성 시간이 늘어날 수 있습니다.\n\n"
                    "이미지 복사나 OCR까지 막는 기능은 아닙니다. PDF 보안 권한은 기존 설정대로 적용됩니다."));
        },
        {QString(), QStringLiteral("image-pdf-help"), 16, 0}, line);
    m_texts->setToolTip(help, QStringLiteral("이미지화 도움말"));
    row->addWidget(help);
    return line;
}

// Makes the copy, print and edit buttons, each an icon above a label. They have no state of their
// own: a click flips a recipe flag, and syncPermissions sets the text, colour and enabled state.
QWidget* RecipePanel::buildPermissionButtons()
{
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("pdf-permission-options"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(30, 0, 0, 0);
    row->setSpacing(8);
    const QPointer<RecipeController> guard = m_recipes;
    // The order copy, print, edit is repeated in the click handler below and in the arrays of
    // syncPermissions; all of them must change together.
    const std::array<std::pair<const char*, const char*>, 3> kinds{
        {{"content_copy_outlined", "copy"}, {"print_outlined", "print"}, {"edit_outlined", "edit"}}};
    for (size_t i = 0; i < kinds.size(); ++i) {
        auto* button = new QToolButton(line);
        button->setObjectName(QStringLiteral("pdf-permission-") + QString::fromLatin1(kinds[i].second));
        button->setFixedSize(46, 48);
        button->setAutoRaise(true);
        auto* icon = new shell::MarkedIcon(QString::fromLatin1(kinds[i].first), false, button);
        auto* label = new QLabel(button);
        label->setAlignment(Qt::AlignHCenter);
        shell::setTextSize(label, 13);
        auto* column = new QVBoxLayout(button);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(0);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addWidget(label);
        // The icon and label cover most of the button. Letting mouse events pass through them
        // means a click on either one reaches the button below.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(button, &QToolButton::clicked, this, [guard, i] {
            if (!guard)
                return;
            // This change is marked outputOnly, unlike the other updateRecipeSetting calls here,
            // which leave the effect at its default: a permission concerns the written PDF.
            guard->updateRecipeSetting(
                [i](data::WatermarkSettings& recipe) {
                    bool& flag = i == 0 ? recipe.allowCopying : i == 1 ? recipe.allowPrinting : recipe.allowEditing;
                    flag = !flag;
                },
                RecipeSettingEffect::outputOnly);
        });
        m_permissions[i] = {button, icon, label};
        row->addWidget(button);
    }
    row->addStretch(1);
    return line;
}

// The full refresh, used for the first fill and after a language change. syncSettings brings in
// the fonts, the advanced band and the permissions, so they are not called here.
void RecipePanel::sync()
{
    syncStoreState();
    syncRecipes();
    syncSettings();
}

// Saving a new recipe stays disabled until the controller reports that the stored recipes have
// been restored.
void RecipePanel::syncStoreState()
{
    if (m_recipes)
        m_saveNewButton->setEnabled(m_recipes->areRecipesRestored());
}

// Runs when the list or the active recipe changes. Updating needs an active recipe to write to, so
// its button follows the presence of an id. The marker is also set in syncSettings, since both an
// edit and a switch of recipe can change the answer.
void RecipePanel::syncRecipes()
{
    if (!m_document || !m_recipes)
        return;
    m_updateButton->setEnabled(m_document->recipeBook().activeRecipeId().has_value());
    m_modifiedMarker->setVisible(m_recipes->isActiveRecipeModified());
    syncPicker();
}

void RecipePanel::syncFonts()
{
    // The name of the system default font is translated on each call, so a language change reaches
    // the list as well.
    m_fonts->setEntries(m_inputs.fontChoiceEntries(), m_inputs.selectedFontChoice(), uiText(u"시스템 기본 글꼴"));
    const std::optional<QString> fontNotice = m_inputs.fontNotice();
    const QString notice = fontNotice ? shell::translateForState(*fontNotice) : QString();
    if (m_fontNotice->text() != notice)
        m_fontNotice->setText(notice);
    // With no notice the text is emptied and the label hidden, so it takes no space in the column.
    m_fontNotice->setVisible(fontNotice.has_value());
}

// Copies the whole recipe into the controls after any change to it, including changes that began
// in this panel. The early return covers a document or controller that is already gone.
void RecipePanel::syncSettings()
{
    if (!m_document || !m_recipes)
        return;
    const data::WatermarkSettings& recipe = m_document->recipe();
    m_modifiedMarker->setVisible(m_recipes->isActiveRecipeModified());
    // The menu shows the recipe's font.
    syncFonts();

    static_cast<ColorSquareButton*>(m_colorButton)->setRgb(recipe.colorRgb);
    const QList<bool> styles{recipe.bold, recipe.italic, recipe.underline};
    // The list last shown is remembered in a dynamic property. Before the first run that property
    // is unset and reads as an empty list, which differs from any list of three, so the first run
    // sets the buttons.
    if (m_styles->property("shown").value<QList<bool>>() != styles) {
        m_styles->setSelected(styles);
        m_styles->setProperty("shown", QVariant::fromValue(styles));
    }

    m_size->setValue(recipe.fontSize);
    m_opacity->setValue(recipe.opacity);
    m_rotation->setValue(recipe.rotationDegrees);
    for (size_t i = 0; i < kAnglePresets.size(); ++i) {
        // The stored angle is a double, but the presets are whole numbers that a double holds
        // exactly, so plain equality works: 45 selects the third button, and 45.5 selects none.
        const bool selected = recipe.rotationDegrees == kAnglePresets[i];
        // An unset property also reads as false, so the validity test is what makes the first run
        // record a state for unselected buttons too. Later runs skip the style sheet unless the
        // state changed.
        if (m_anglePresets[i]->property("selected").toBool() != selected || !m_anglePresets[i]->property("selected").isValid()) {
            m_anglePresets[i]->setProperty("selected", selected);
            m_anglePresets[i]->setStyleSheet(presetStyle(selected));
        }
    }
    const int alignment = static_cast<int>(recipe.textAlignment);
    // Turns the enum value into one flag for each segment: 1 gives false, true, false, so the
    // centre button is marked.
    const QList<bool> aligned{alignment == 0, alignment == 1, alignment == 2};
    if (m_alignment->property("shown").value<QList<bool>>() != aligned) {
        m_alignment->setSelected(aligned);
        m_alignment->setProperty("shown", QVariant::fromValue(aligned));
    }

    syncAdvancedBand();

    m_rasterize->setValue(recipe.rasterizePages);
    m_dpiBox->setVisible(recipe.rasterizePages);
    const QString dpiKey = QStringLiteral("image-pdf-dpi-value-") + QString::number(recipe.rasterDpi);
    // The object name carries the resolution and doubles as a record of the last one shown, so the
    // menu is searched again only after a change.
    if (m_dpi->objectName() != dpiKey) {
        m_dpi->setObjectName(dpiKey);
        const QSignalBlocker quiet(m_dpi);
        // findData gives -1 for a resolution the menu does not list, such as 200, and the menu
        // then shows no selection instead of a wrong one.
        m_dpi->setCurrentIndex(m_dpi->findData(recipe.rasterDpi));
    }
    const QString caption = recipe.rasterizePages ? uiText(u"글자 선택·검색 불가") : uiText(u"원본 구조 유지");
    if (m_rasterCaption->text() != caption)
        m_rasterCaption->setText(caption);

    m_protect->setValue(recipe.protectPdf);
    syncPermissions();
    // The box is on only when both flags are. With protectPdf false and requireOpenPassword true
    // it is shown off and disabled, while the recipe's own flag is left as it is.
    m_requirePassword->setValue(recipe.protectPdf && recipe.requireOpenPassword);
    m_requirePassword->setEnabled(recipe.protectPdf);
    m_requirePasswordLabel->setEnabled(recipe.protectPdf);
    m_password->setVisible(recipe.protectPdf && recipe.requireOpenPassword);
    const QString summary = m_recipes->securitySummaryText();
    if (m_summary->text() != summary)
        m_summary->setText(summary);
}

// Rebuilds the menu if needed and selects the active recipe. It uses the document without a test
// and relies on syncRecipes having checked it.
void RecipePanel::syncPicker()
{
    // The two lists run in parallel. Entry 0 is the "no recipe" choice, so recipe n of the book
    // stands at index n + 1.
    QStringList values{QString::fromLatin1(kNoRecipeValue)};
    QStringList labels{uiText(u"레시피 선택")};
    const RecipeBook& book = m_document->recipeBook();
    for (const data::WatermarkPreset& preset : book.recipes()) {
        values << preset.id;
        labels << preset.name;
    }
    // Clearing and filling a combo box moves its current index; the blocker keeps those steps from
    // being signalled as changes.
    const QSignalBlocker quiet(m_picker);
    // Compares ids and texts, so a renamed recipe or a translated first entry counts as a
    // difference. Two recipes need three items, and any other count skips the loop and leads to a
    // rebuild.
    bool same = m_picker->count() == values.size();
    for (int i = 0; same && i < values.size(); ++i)
        same = m_picker->itemData(i).toString() == values[i] && m_picker->itemText(i) == labels[i];
    if (!same) {
        m_picker->clear();
        for (int i = 0; i < values.size(); ++i)
            m_picker->addItem(labels[i], values[i]);
    }
    const bool activeListed = book.activeRecipe().has_value();
    // The id is read after activeRecipe has confirmed a recipe. If none is active, or the id is
    // not among the items and findData gives -1, the selection falls back to entry 0.
    const int current = activeListed ? m_picker->findData(*book.activeRecipeId()) : 0;
    m_picker->setCurrentIndex(std::max(current, 0));
    m_picker->setObjectName(QStringLiteral("preset-select-") + book.activeRecipeId().value_or(QStringLiteral("none")));
}

// Runs on the toggle signal and at every recipe change. It shows or hides the band, creates or
// removes the offset sliders to match, then copies in the offsets and the anchor.
void RecipePanel::syncAdvancedBand()
{
    if (!m_document || !m_recipes)
        return;
    const data::WatermarkSettings& recipe = m_document->recipe();
    const bool open = m_recipes->isAdvancedSettingsOpen();
    m_advancedToggle->setIcon(shell::makeAppIcon(open ? QStringLiteral("expand_less") : QStringLiteral("chevron_right")));
    m_advancedBand->setVisible(open);
    // The sliders exist only while the band is open, and a null m_offsetX means they have not been
    // made. Testing both conditions keeps repeated syncs from adding a second pair.
    if (open && !m_offsetX) {
        m_offsetX = makeSliderRow(QStringLiteral("X"), -200, 200, QStringLiteral("pt"), 1, QStringLiteral("recipe-offset-x"),
                                  &data::WatermarkSettings::offsetX);
        m_offsetY = makeSliderRow(QStringLiteral("Y"), -200, 200, QStringLiteral("pt"), 1, QStringLiteral("recipe-offset-y"),
                                  &data::WatermarkSettings::offsetY);
        m_advancedLayout->addWidget(m_offsetX);
        m_advancedLayout->addWidget(m_offsetY);
    } else if (!open && m_offsetX) {
        // Hidden first, so a drag held on them ends now; deleted once this change has been handled.
        for (SettingSliderRow* row : {m_offsetX.data(), m_offsetY.data()}) {
            row->hide();
            row->deleteLater();
        }
        // deleteLater leaves the rows alive until control returns to the event loop, so the
        // pointers would still look valid. Clearing them now makes a quick reopening build new
        // rows instead of using the ones about to go.
        m_offsetX.clear();
        m_offsetY.clear();
    }
    if (m_offsetX) {
        m_offsetX->setValue(recipe.offsetX);
        m_offsetY->setValue(recipe.offsetY);
    }
    const int anchor = static_cast<int>(recipe.anchor);
    // Every cell is told its state, so the earlier choice is cleared in the same pass; setSelected
    // ignores cells that do not change.
    for (int i = 0; i < 9; ++i)
        static_cast<AnchorCell*>(m_anchorCells[size_t(i)])->setSelected(i == anchor);
}

// Shows each permission as restricted or not. It is called from syncSettings, which has already
// checked the document.
void RecipePanel::syncPermissions()
{
    const data::WatermarkSettings& recipe = m_document->recipe();
    const std::array<bool, 3> allowed{recipe.allowCopying, recipe.allowPrinting, recipe.allowEditing};
    const std::array<QString, 3> labels{uiText(u"복사"), uiText(u"인쇄"),
                                        englishUi() ? QStringLiteral("Edit") : uiText(u"변경")};
    const QColor accent = shell::amberAccent();
    for (size_t i = 0; i < 3; ++i) {
        const PermissionButton& p = m_permissions[i];
        // A denied permission counts only while protection is on. With protectPdf true and
        // allowEditing false the edit button is marked; with protectPdf false none is, whatever
        // the flags say, and all three are disabled.
        const bool restricted = recipe.protectPdf && !allowed[i];
        p.button->setEnabled(recipe.protectPdf);
        p.icon->setMarked(restricted);
        if (p.label->text() != labels[i])
            p.label->setText(labels[i]);
        // Under protection the label and its state are joined, as in "인쇄 — 사용 제한" for denied
        // printing. Without protection all three buttons share one text saying there is no
        // restriction.
        const QString tooltip = recipe.protectPdf ? labels[i] + QStringLiteral(" — ") + (allowed[i] ? uiText(u"사용 가능") : uiText(u"사용 제한"))
                                             : uiText(u"사용 제한 없음");
        if (p.button->toolTip() != tooltip) {
            shell::appTooltip(p.button, tooltip);
            p.button->setAccessibleName(tooltip);
        }
        const QString color = restricted ? QStringLiteral("color:%1").arg(accent.name()) : QString();
        // The label's style sheet serves as the record of the last state: empty when unrestricted,
        // the accent colour when restricted. The icon colour changes in the same branch, so label
        // and icon cannot drift apart.
        if (p.label->styleSheet() != color) {
            p.label->setStyleSheet(color);
            shell::setIconTheme(p.button, {std::nullopt, restricted ? std::optional<QColor>(accent) : std::nullopt, std::nullopt});
            p.icon->update();
        }
    }
}

} // namespace dorvalink::workspace
