#pragma once

// The recipe settings panel: the saved-recipe picker and actions, and every control of the twenty current
// settings. A view over the document and the recipe controller: its widgets are made once; each
// notification updates the widgets it concerns (the settings, the saved recipes, the store's state, the
// advanced band, the fonts), touching only what differs; every control writes through the controller or the
// panel's inputs.

#include "workspace/recipes/font_choice_entry.h"
#include "workspace/recipes/recipes_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace dorvalink::data {
struct WatermarkSettings;
} // namespace dorvalink::data

namespace dorvalink::shell {
class AppCheckbox;
class MarkedIcon;
class SegmentedButtonRow;
class TranslatedTexts;
} // namespace dorvalink::shell

namespace dorvalink::workspace {

class FontChoiceList;
class RecipeController;
class SettingSliderRow;
class TextFieldModel;
class WorkspaceDocument;

// What the panel reaches besides the recipe values and their controller.
struct RecipePanelInputs {
    // Run an action nobody waits for; its failure is shown in a message.
    std::function<void(QCoro::Task<void> action)> runAction;
    RecipeActionRunner runRecipeAction;
    // Shows a message (a Korean source text).
    std::function<void(const QString& text)> showMessage;
    // Opens the colour wheel over the recipe colour.
    std::function<void()> chooseColor;
    // The font menu's entries, the value it shows, a pick in it, and the notice about a replaced font.
    std::function<QList<FontChoiceEntry>()> fontChoiceEntries;
    std::function<QString()> selectedFontChoice;
    std::function<void(const QString& value)> chooseFont;
    std::function<std::optional<QString>()> fontNotice;
    // Calls `onChange` (while `context` lives) whenever the font list or its notice may have changed.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)> followFonts;
    // A slider drag is one history step.
    std::function<void()> sliderDragStarted;
    std::function<void()> sliderDragEnded;
    // The open password field's model.
    TextFieldModel* openPasswordField = nullptr;
};

class RecipePanel : public QWidget {
    Q_OBJECT
public:
    RecipePanel(const WorkspaceDocument& document, RecipeController& recipes, RecipePanelInputs inputs,
                QWidget* parent = nullptr);

    // Shows every current value; touches only what differs.
    void sync();

private:
    struct PermissionButton {
        QToolButton* button = nullptr;
        shell::MarkedIcon* icon = nullptr;
        QLabel* label = nullptr;
    };

    QWidget* buildHeaderActions();
    QWidget* buildBody();
    QWidget* buildStyleLine();
    QWidget* buildAnglePresets();
    QWidget* buildAdvancedBand();
    QWidget* buildRasterLine();
    QWidget* buildPermissionButtons();
    SettingSliderRow* makeSliderRow(const QString& label, double minimum, double maximum, const QString& unit,
                                    double scale, const QString& key, double data::WatermarkSettings::* field);
    void syncSettings();
    void syncRecipes();
    void syncStoreState();
    void syncFonts();
    void syncPicker();
    void syncAdvancedBand();
    void syncPermissions();

    QPointer<const WorkspaceDocument> m_document;
    QPointer<RecipeController> m_recipes;
    RecipePanelInputs m_inputs;
    shell::TranslatedTexts* m_texts; // the fixed texts; sync() shows those that follow the values

    QToolButton* m_saveNewButton = nullptr;
    QToolButton* m_updateButton = nullptr;
    QLabel* m_modifiedMarker = nullptr;
    QComboBox* m_picker = nullptr;
    QToolButton* m_colorButton = nullptr;
    shell::SegmentedButtonRow* m_styles = nullptr;
    FontChoiceList* m_fonts = nullptr;
    QLabel* m_fontNotice = nullptr;
    SettingSliderRow* m_size = nullptr;
    SettingSliderRow* m_opacity = nullptr;
    SettingSliderRow* m_rotation = nullptr;
    std::array<QPushButton*, 3> m_anglePresets{};
    shell::SegmentedButtonRow* m_alignment = nullptr;
    QPushButton* m_advancedToggle = nullptr;
    QWidget* m_advancedBand = nullptr;
    QVBoxLayout* m_advancedLayout = nullptr;
    std::array<QToolButton*, 9> m_anchorCells{};
    QPointer<SettingSliderRow> m_offsetX;
    QPointer<SettingSliderRow> m_offsetY;
    shell::AppCheckbox* m_rasterize = nullptr;
    QWidget* m_dpiBox = nullptr;
    QComboBox* m_dpi = nullptr;
    QLabel* m_rasterCaption = nullptr;
    shell::AppCheckbox* m_protect = nullptr;
    std::array<PermissionButton, 3> m_permissions{};
    shell::AppCheckbox* m_requirePassword = nullptr;
    QLabel* m_requirePasswordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_summary = nullptr;
};

} // namespace dorvalink::workspace
