#pragma once

// The source PDF list panel: the count and the add and clear buttons in its header; below, either the
// empty invitation (a click picks files) or the list. The whole body takes files dragged from the desktop,
// at any time. A view of the document's list, the source controller (selection, drop hover) and the
// export's running state: each notification updates only the widgets it concerns.

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace dorvalink::shell {
class SectionPanel;
}

namespace dorvalink::workspace {

class ExportController;
class SourcePdfController;
class SourcePdfList;
class WorkspaceDocument;

class SourcePdfPanel : public QWidget {
    Q_OBJECT
public:
    SourcePdfPanel(const WorkspaceDocument& document, SourcePdfController& sources, const ExportController& exports,
                   QWidget* parent = nullptr);

    SourcePdfList* list() const { return m_list; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* clearButton() const { return m_clear; }
    QWidget* emptyView() const { return m_empty; }
    QWidget* body() const { return m_body; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindNotifications();
    // The rows came or went: the count, the clear button and the page shown follow.
    void syncCount();
    void syncButtons();
    void syncDropHover();
    void retranslate();

    const WorkspaceDocument& m_document;
    SourcePdfController& m_sources;
    const ExportController& m_exports;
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
};

} // namespace dorvalink::workspace
