/*
 * Builds the export panel and keeps it in step with the document, the view state and the
 * scheduler. A stacked widget holds the empty-list text, the grid and, while a path is expanded,
 * that file's own view; resync() chooses among them and refreshes the texts around them. Changes
 * of the inputs run the whole resync(), whereas an arriving picture redraws one cell and the
 * caption. Keyboard focus is mirrored in both directions between the widgets and the view's focus
 * model.
 */
#include "workspace/preview/preview_panel.h"

#include "localization/inline_texts.h"
#include "localization/korean_translation.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/section_panel.h"
#include "shell/kit/text_size.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/preview/expanded_preview_view.h"
#include "workspace/preview/export_status_line.h"
#include "workspace/preview/output_mode_text.h"
#include "workspace/preview/preview_grid.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

QString toneColour(StatusTone tone, const shell::AppPalette& colours)
{
    // The muted tone leaves the switch and takes the final return, which also gives any unlisted
    // value a colour.
    switch (tone) {
    case StatusTone::accent:
        return shell::amberAccent().name();
    case StatusTone::error:
        return colours.error.name();
    case StatusTone::muted:
        break;
    }
    return colours.mutedText.name();
}

QString statusHtml(const ExportStatusLine& line, const shell::AppPalette& colours)
{
    QString html;
    // The label reads rich text, so each run is escaped: "<b>" in a message is shown as typed.
    // Both arguments are filled in one pass, so a "%1" inside the text stays as it is.
    for (const StatusRun& run : line.runs)
        html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(toneColour(run.tone, colours), run.text.toHtmlEscaped());
    return html;
}

QLabel* mutedLabel(double size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    shell::setTextSize(label, size);
    label->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(parent).mutedText.name()));
    return label;
}

} // namespace

PreviewPanel::PreviewPanel(PreviewPanelInputs inputs, QWidget* topBarSlot, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("workspace-preview-panel"));

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("export-status-line"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::RichText);
    shell::setTextSize(m_status, 13);
    // Room for two lines and 2 px more: a line spacing of 17 gives 36. The text size is set before
    // this, as the metrics come from the label's font.
    m_status->setMaximumHeight(2 * m_status->fontMetrics().lineSpacing() + 2);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("preview-panel-body"));
    m_body->setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_outputMode = mutedLabel(12, m_body);
    m_outputMode->setObjectName(QStringLiteral("pdf-output-mode"));
    m_outputMode->setContentsMargins(12, 8, 12, 0);
    column->addWidget(m_outputMode);

    m_pages = new QStackedWidget(m_body);
    m_empty = mutedLabel(13, m_pages);
    m_empty->setObjectName(QStringLiteral("preview-empty"));
    m_empty->setWordWrap(true);
    m_pages->addWidget(m_empty);
    m_grid = new PreviewGrid(m_inputs, m_pages);
    m_pages->addWidget(m_grid);
    // The stretch of 1 gives the pages the height that the labels and the bottom bar leave over.
    column->addWidget(m_pages, 1);

    m_caption = mutedLabel(13, m_body);
    m_caption->setContentsMargins(12, 4, 12, 8);
    column->addWidget(m_caption);
    column->addWidget(m_inputs.makeBottomBar(m_body));

    shell::SectionPanelParts parts;
    parts.title = shell::translateForState(QStringLiteral("내보내기"));
    parts.leadingIcon = QStringLiteral("file_upload_outlined");
    parts.middle = m_status;
    parts.trailing = topBarSlot;
    parts.body = m_body;
    m_frame = new shell::SectionPanel(parts, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);

    // The answer of handleKey decides whether the key counts as used here: true stops at handled,
    // false is reported as ignored.
    new shell::KeyEventScope(m_body, [this](QKeyEvent* event) {
        return m_inputs.handleKey(*event) ? shell::KeyEventResult::handled : shell::KeyEventResult::ignored;
    });
    // The handle is kept because the destructor has to end this connection itself.
    m_focusFollower =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    // The target is chosen when the request comes, since the page on show may have changed: the
    // grid if it is current, otherwise the body around the pages.
    connect(&m_inputs.view->focus(), &FocusNodeModel::focusRequested, this, [this] {
        QWidget* target = m_pages->currentWidget() == m_grid ? static_cast<QWidget*>(m_grid) : m_body;
        target->setFocus(Qt::OtherFocusReason);
    });
    m_inputs.followChanges(this, [this] { resync(); });
    // The caption is checked too, because this picture may have been the last outdated one in
    // view.
    connect(m_inputs.previews, &PreviewScheduler::pictureArrived, this, [this](const QString& path) {
        m_grid->showPreviewOf(path);
        syncCaption();
    });
    // The frame's title is set once at construction and resync() does not touch it, so a language
    // change has to write it here.
    shell::followUiLanguage(this, [this] {
        m_frame->titleLabel()->setText(shell::translateForState(QStringLiteral("내보내기")));
        resync();
    });
    resync();
}

PreviewPanel::~PreviewPanel()
{
    // Child widgets are destroyed after this body has run and may lose focus then; the focus
    // handler would still be called and use members that are already gone.
    disconnect(m_focusFollower);
}

void PreviewPanel::onFocusChanged(QWidget* now)
{
    // isAncestorOf() is false for the widget itself, hence the separate comparison. A null widget,
    // as when the application loses focus, counts as outside.
    const bool inside = now && (now == m_body || m_body->isAncestorOf(now));
    FocusNodeModel& focus = m_inputs.view->focus();
    // The model is told just about real changes; focus moving from one child of the body to
    // another is not reported.
    if (inside != focus.hasFocus())
        focus.setHasFocus(inside);
}

void PreviewPanel::syncExpandedView()
{
    // resync() comes through here each time, so an unchanged path must keep its view instead of
    // building a new one.
    if (m_inputs.view->expandedPath() == m_expandedPath)
        return;
    // removeWidget() takes the view out of the stack without deleting it. Deletion is put off to
    // the event loop, so a view whose own event led here can finish handling it.
    if (m_expanded) {
        m_pages->removeWidget(m_expanded);
        m_expanded->deleteLater();
    }
    // Stored also when nothing is expanded, so that opening the same path again later counts as a
    // change.
    m_expandedPath = m_inputs.view->expandedPath();
    if (m_expandedPath) {
        m_expanded = new ExpandedPreviewView(m_inputs, m_pages);
        m_pages->addWidget(m_expanded);
    }
}

void PreviewPanel::resync()
{
    const shell::AppPalette colours = shell::appPaletteOf(this);
    const ExportStatusLine line = m_inputs.statusLine();
    m_status->setText(statusHtml(line, colours));
    shell::appTooltip(m_status, line.tooltip);

    // Runs before a page is chosen below, so that m_expanded already belongs to the path now
    // expanded.
    syncExpandedView();
    const bool gridShown = !m_inputs.view->expandedPath();
    const data::WatermarkSettings& recipe = m_inputs.document->recipe();
    m_outputMode->setVisible(gridShown);
    m_outputMode->setText(outputModeText(recipe.rasterizePages, recipe.rasterDpi));
    m_caption->setVisible(gridShown);

    // An empty list comes first: its text is shown even if a path is still marked as expanded.
    if (m_inputs.document->sources().isEmpty()) {
        m_empty->setText(shell::translateForState(QStringLiteral("왼쪽에서 PDF를 추가하면\n각 파일의 첫 페이지를 표시합니다.")));
        m_pages->setCurrentWidget(m_empty);
    } else if (!gridShown && m_expanded) {
        m_pages->setCurrentWidget(m_expanded);
    } else {
        m_pages->setCurrentWidget(m_grid);
        // The grid is laid out again just when it is the page on show; changes made while another
        // page covers it are caught up here on return.
        m_grid->resync();
    }
    syncCaption();
}

void PreviewPanel::syncCaption()
{
    // The caption is hidden while a file is expanded, and resync() runs this again once the grid
    // is back.
    if (m_inputs.view->expandedPath())
        return;
    // One outdated picture among the visible paths is enough for the updating text; those out of
    // view do not count. The object name switches along with the text.
    const QStringList visible = m_inputs.view->visiblePaths();
    const bool updating = std::any_of(visible.begin(), visible.end(),
                                      [this](const QString& path) { return m_inputs.previews->isShowingStale(path); });
    shell::InlineTexts language;
    shell::initInlineTexts(language);
    m_caption->setObjectName(updating ? QStringLiteral("preview-updating") : QStringLiteral("preview-caption"));
    m_caption->setText(updating ? language.updatingPreviewsLabel()
                                : shell::translateForState(QStringLiteral("첫 페이지 · 최종 결과")));
}

} // namespace dorvalink::workspace
