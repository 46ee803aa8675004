#pragma once

// The source PDF list panel: the count and the add and clear buttons in its header; below, either the
// empty invitation (a click picks files) or the list. The whole body takes files dragged from the desktop,
// at any time. A thin view of the screen state: it resyncs when the sources or the export change.

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace dorvalink::shell {
class SectionPanel;
}

namespace dorvalink::workspace {

class SourcePdfList;
class WorkspaceScreenState;

class SourcePdfPanel : public QWidget {
    Q_OBJECT
public:
    SourcePdfPanel(WorkspaceScreenState& state, QWidget* parent = nullptr);

    SourcePdfList* list() const { return m_list; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* clearButton() const { return m_clear; }
    QWidget* emptyView() const { return m_empty; }
    QWidget* body() const { return m_body; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resync();
    void retranslate();

    WorkspaceScreenState& m_state;
    shell::SectionPanel* m_frame;
    QLabel* m_count;
    QToolButton* m_add;
    QToolButton* m_clear;
    QWidget* m_body;
    QStackedWidget* m_pages;
    QWidget* m_empty;
    QLabel* m_dropLine;
    QLabel* m_clickLine;
    SourcePdfList* m_list;
    bool m_hoverShown = false;
};

} // namespace dorvalink::workspace
