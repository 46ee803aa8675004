#pragma once

// The task watermark panel: the task's texts as rows (a click shows one, a double click edits it in place, a
// band marks several), the quick input with its suggestions under them, the target group's chip, and the
// drop target for library rows. A thin view of the screen state: it resyncs when the task or the library
// changes, and every action is one of the state's operations.

#include "workspace/task/task_row_frame.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace dorvalink::shell {
class MarqueeSelectionArea;
class SectionPanel;
class WatermarkTextBox;
}

namespace dorvalink::workspace {

class WorkspaceScreenState;

class TaskWatermarkPanel : public QWidget {
    Q_OBJECT
public:
    TaskWatermarkPanel(WorkspaceScreenState& state, QWidget* parent = nullptr);

    TaskRowFrame* row(const QString& contactId) const { return m_rows.value(contactId); }
    QPlainTextEdit* quickInput() const;
    QPlainTextEdit* rowEditor() const;
    shell::MarqueeSelectionArea* marquee() const { return m_marquee; }
    QToolButton* clearButton() const { return m_clear; }
    QWidget* dropTarget() const { return m_dropTarget; }
    bool isDropHovering() const { return m_dropHovering; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resync();
    void rebuildRows();
    void rebuildQuickBlock();
    void retranslate();
    QWidget* makeRow(const QString& contactId, const QString& text, bool selected, bool editing,
                     double shownProgress);
    QWidget* makeTargetGroupChip(const QString& groupName);
    void revealKey(const QString& automationKey);
    // Library rows dragged over the panel: taken when they name at least one text.
    bool handleDrag(QEvent* event);
    void setDropHovering(bool hovering);

    WorkspaceScreenState& m_state;
    QWidget* m_dropTarget;
    shell::SectionPanel* m_frame;
    QLabel* m_count;
    QToolButton* m_bulk;
    QToolButton* m_gear;
    QToolButton* m_clear;
    QScrollArea* m_scroll;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_quickArea;
    shell::WatermarkTextBox* m_quickBox;
    QToolButton* m_bulkText;
    QWidget* m_chipSlot;
    QWidget* m_suggestionBox;
    shell::MarqueeSelectionArea* m_marquee;
    QHash<QString, QPointer<TaskRowFrame>> m_rows;
    QPointer<QPlainTextEdit> m_editor;
    bool m_dropHovering = false;
};

} // namespace dorvalink::workspace
