#pragma once

// The bottom bar under the preview grid or the page viewer: a thin rule on top, then at the right end the
// output-folder button and the export button. A view over its inputs: every text, face and enabled state
// comes from them, and the buttons start only the actions they give.

#include "workspace/bottom_bar/export_button_face.h"
#include "workspace/bottom_bar/export_outlook.h"
#include "workspace/models/change_follower.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace dorvalink::workspace {

class BarButton;

struct WorkspaceBottomBarInputs {
    // The folder button: its label, whether that is the folder's path (a long path keeps its start and its
    // last folder), its tooltip, when it can act and what it starts.
    std::function<QString()> folderLabel;
    std::function<bool()> folderLabelIsPath;
    std::function<QString()> folderTooltip;
    std::function<bool()> canChooseFolder;
    std::function<void()> chooseFolder;
    // The export as planned now; the button's face and tooltip are worked out from one outlook per sync.
    std::function<ExportOutlook()> exportOutlook;
    std::function<ExportButtonFace(const ExportOutlook& outlook)> exportButtonFace;
    std::function<QString(const ExportOutlook& outlook)> exportButtonTooltip;
    std::function<void()> startExport;
    // Calls the resync after each change of what the bar shows (the export, the sources, the task, the
    // library, the recipe, the folder).
    ChangeFollower followChanges;
};

class WorkspaceBottomBar : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceBottomBar(WorkspaceBottomBarInputs inputs, QWidget* parent = nullptr);

    BarButton* folderButton() const { return m_folder; }
    BarButton* exportButton() const { return m_export; }
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followSettingsServices();

    WorkspaceBottomBarInputs m_inputs;
    BarButton* m_folder = nullptr;
    BarButton* m_export = nullptr;
};

} // namespace dorvalink::workspace
