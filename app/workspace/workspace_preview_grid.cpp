// The preview grid's geometry, status line and keys.

#include "workspace/workspace_screen_state.h"

#include "export/export_plan.h"
#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "shell/kit/focused_text_field.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/preview/export_status_line.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace dorvalink::workspace {

namespace {

// Moves the selection and opens the page viewer from the preview grid's keys. Enter expands the
// selected PDF; the arrows move the selection by a row or a cell while the grid shows, or by one
// PDF while the viewer is open. Whenever the expanded path changes, the scheduler is refreshed
// after it, so that it reads the new view.
bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

ExportStatusLine WorkspaceScreenState::exportStatusLine() const
{
    return exportStatusLineOf(exportOutlook(), m_exportController->activity());
}

bool WorkspaceScreenState::handlePreviewGridKey(const QKeyEvent& event)
{
    const QStringList& paths = m_document->sources().paths();
    const std::optional<QString>& selected = m_sourcePdfs->selectedPath();
    // An empty list must stop here: the clamp below would get an upper bound of -1 under its lower
    // bound of 0.
    if (!m_previewView->focus().hasFocus() || shell::isTextFieldFocused() || event.type() != QEvent::KeyPress || paths.isEmpty())
        return false;
    const int key = event.key();
    if (isEnterKey(key)) {
        // A held Enter is swallowed, so its repeats neither set the expanded path again nor record
        // snapshots.
        if (event.isAutoRepeat())
            return true;
        if (!selected)
            return false;
        rebuild(WorkspaceConcern::preview, [&] { m_previewView->setExpandedPath(selected); });
        recordHistorySnapshot();
        m_previewScheduler->refresh();
        return true;
    }
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    if (!vertical && key != Qt::Key_Left && key != Qt::Key_Right)
        return false;

    const bool gridShown = !m_previewView->isViewerOpen();
    const int columns = m_previewView->columns();
    const int step = vertical && gridShown ? columns : 1;
    const int direction = key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1;
    const int current = selected ? int(paths.indexOf(*selected)) : -1;
    // With 3 columns and 7 PDFs, Down from index 5 gives 8, held at 6; Up from 1 gives -2, held at
    // 0. With none selected, Right goes from -1 to 0.
    const int next = std::clamp(current + step * direction, 0, int(paths.size()) - 1);
    const QString path = paths.at(next);
    m_sourcePdfs->select(path);
    if (gridShown) {
        ScrollModel& scroll = m_previewView->gridScroll();
        // Whole division gives the row: index 7 in 3 columns is row 2, so the scroll goes to 2 row
        // heights.
        if (scroll.hasViewport())
            scroll.animateTo(double(next / std::max(1, columns)) * m_previewView->rowHeight());
        return true;
    }
    rebuild(WorkspaceConcern::preview, [&] { m_previewView->setExpandedPath(path); });
    recordHistorySnapshot();
    m_previewScheduler->refresh();
    return true;
}

void WorkspaceScreenState::openPageViewer(const QString& path)
{
    rebuild(WorkspaceConcern::preview, [&] { m_previewView->setExpandedPath(path); });
    m_sourcePdfs->select(path);
    // handlePreviewGridKey ignores keys unless this region has the focus, so the arrows need it
    // here.
    m_previewView->focus().requestFocus();
    m_previewScheduler->refresh();
}

} // namespace dorvalink::workspace
