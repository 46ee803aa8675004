#pragma once

// The recipe settings panel: the saved-recipe picker and actions, and every control of the twenty current
// settings. A thin view over the screen state: its widgets are made once and follow the state whenever
// the recipe concern changes; every control writes through the state's operations.

#include "workspace/workspace_concern.h"

#include <QPointer>
#include <QWidget>

#include <array>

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
class SettingSliderRow;
class WorkspaceScreenState;

class RecipePanel : public QWidget {
    Q_OBJECT
public:
    RecipePanel(WorkspaceScreenState& state, QWidget* parent = nullptr);

    // Shows the state's current values; touches only what differs.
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
    void syncPicker();
    void syncAdvancedBand();
    void syncPermissions();

    QPointer<WorkspaceScreenState> m_state;
    shell::TranslatedTexts* m_texts; // the fixed texts; sync() shows those that follow the state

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
