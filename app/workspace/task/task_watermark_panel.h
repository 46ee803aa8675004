#pragma once

// The task watermark panel: the task's texts as rows (a click shows one, a double click edits it in place, a
// band marks several), the quick input with its suggestions under them, the target group's chip, and the
// drop target for library rows. A view of the document's library and task and of the task controller: each
// notification updates the part it concerns (the rows, or the quick input's block), and every action is one
// of the controller's operations.

#include "workspace/task/task_row_frame.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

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

class TaskController;
class WorkspaceDocument;

// What the panel starts outside the task: the library overlay, and a task nobody waits for (its failure is
// shown in a message).
struct TaskPanelActions {
    std::function<void()> toggleLibraryOverlay;
    std::function<void(QCoro::Task<void> task)> startDetached;
};

class TaskWatermarkPanel : public QWidget {
    Q_OBJECT
public:
    TaskWatermarkPanel(const WorkspaceDocument& document, TaskController& task, TaskPanelActions actions,
                       QWidget* parent = nullptr);

    // The library overlay's state, shown by the gear button.
    void showLibraryOpen(bool open);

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
    void resyncRows();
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

    const WorkspaceDocument& m_document;
    TaskController& m_task;
    TaskPanelActions m_actions;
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
    bool m_libraryOpen = false;
};

} // namespace dorvalink::workspace
