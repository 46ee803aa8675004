/*
 * Mirrors the document's source list in a list view and turns clicks, keys and drops into calls on
 * the source controller. Requests and updates run in separate directions: a press, removal or drop
 * goes to the controller, and the rows change only when the document signals. Row numbers pass
 * between document, model and view unconverted, so the model has to repeat each insertion, removal
 * and reset in the same order. Drop hover takes the same detour through the controller before the
 * body is restyled.
 */
#include "workspace/sources/source_pdf_panel.h"

#include "localization/inline_texts.h"
#include "localization/korean_translation.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/section_panel.h"
#include "shell/kit/text_size.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/document/workspace_document.h"
#include "workspace/sources/dropped_files.h"
#include "workspace/sources/source_pdf_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

// Serves as both the body's object name and its style selector; the "#" selector keeps the border
// and fill off the child widgets.
const QString kBodyKey = QStringLiteral("source-pdf-body");

// "PDFs" in English; elsewhere the translated "PDF 파일".
QString panelTitle()
{
    shell::InlineTexts language;
    shell::initInlineTexts(language);
    return language.tag() == QLatin1String("en") ? QStringLiteral("PDFs")
                                                 : shell::translateForState(QStringLiteral("PDF 파일"));
}

QString bodyStyle(bool hovering)
{
    // The idle border is transparent but just as thick as the hover border, so the contents do not
    // shift when a drag enters.
    if (!hovering)
        return QStringLiteral("#%1{background:transparent;border:2px solid transparent}").arg(kBodyKey);
    QColor fill = shell::amberAccent();
    // The alpha survives only through the HexArgb form below, where 0.08 becomes the leading "14";
    // a plain name() would drop it and paint the body opaque.
    fill.setAlphaF(0.08);
    return QStringLiteral("#%1{background:%2;border:2px solid %3}")
        .arg(kBodyKey, fill.name(QColor::HexArgb), shell::amberAccent().name());
}

} // namespace

// The document and both controllers are kept as references and must outlive the panel, whose
// handlers use them for as long as it exists.
SourcePdfPanel::SourcePdfPanel(const WorkspaceDocument& document, SourcePdfController& sources,
                               const ExportController& exports, QWidget* parent)
    : QWidget(parent), m_document(document), m_sources(sources), m_exports(exports)
{
    setObjectName(QStringLiteral("workspace-pdf-panel"));

    auto* trailing = new QWidget;
    auto* buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    m_count = new QLabel(trailing);
    m_count->setObjectName(QStringLiteral("source-pdf-count"));
    shell::setTextSize(m_count, 13, QFont::Bold);
    m_count->setStyleSheet(QStringLiteral("color:%1").arg(shell::amberAccent().name()));
    buttons->addWidget(m_count);
    m_add = shell::appIconButton(QStringLiteral("add"), [this] { m_sources.startPick(); },
                                 {shell::translateForState(QStringLiteral("PDF 추가")), QStringLiteral("workspace-add-pdf")},
                                 trailing);
    buttons->addWidget(m_add);
    m_clear = shell::appIconButton(QStringLiteral("delete_outline"), [this] { m_sources.clear(); },
                                   {shell::translateForState(QStringLiteral("비우기")), QStringLiteral("source-pdf-clear")},
                                   trailing);
    buttons->addWidget(m_clear);

    m_body = new QWidget;
    m_body->setObjectName(kBodyKey);
    m_body->setAttribute(Qt::WA_StyledBackground);
    // A drag over a child that takes no drops goes to the nearest ancestor that does, so the body
    // alone covers the invitation and the list.
    m_body->setAcceptDrops(true);
    m_body->installEventFilter(this);
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(6, 6, 6, 6);
    m_pages = new QStackedWidget(m_body);
    bodyLayout->addWidget(m_pages);

    // The invitation is a plain widget without a click signal; eventFilter turns a mouse release
    // on it into a file pick.
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("source-pdf-empty"));
    m_empty->setCursor(Qt::PointingHandCursor);
    m_empty->installEventFilter(this);
    auto* invitation = new QVBoxLayout(m_empty);
    invitation->setSpacing(6);
    invitation->addStretch(1);
    invitation->addWidget(new shell::AppIcon(QStringLiteral("picture_as_pdf"), 44.0, shell::amberAccent(), m_empty), 0,
                          Qt::AlignHCenter);
    invitation->addSpacing(6);
    m_dropLine = new QLabel(m_empty);
    m_dropLine->setAlignment(Qt::AlignCenter);
    m_dropLine->setWordWrap(true);
    shell::setTextSize(m_dropLine, 14, QFont::DemiBold);
    invitation->addWidget(m_dropLine);
    m_clickLine = new QLabel(m_empty);
    m_clickLine->setAlignment(Qt::AlignCenter);
    m_clickLine->setWordWrap(true);
    shell::setTextSize(m_clickLine, 12);
    m_clickLine->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).mutedText.name()));
    invitation->addWidget(m_clickLine);
    invitation->addStretch(1);
    m_pages->addWidget(m_empty);

    // Created without a parent, as the stack takes ownership of the pages added to it.
    m_list = new SourcePdfList;
    m_pages->addWidget(m_list);

    shell::SectionPanelParts parts;
    parts.title = panelTitle();
    parts.leadingIcon = QStringLiteral("description_outlined");
    parts.trailing = trailing;
    parts.body = m_body;
    m_frame = new shell::SectionPanel(parts, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);

    // Signals report later changes only, so rows and selection that already exist are copied
    // first. Were this left out, the next insertion would arrive with a row number that does not
    // fit an empty model.
    m_list->listModel()->setTexts(m_document.sources().paths());
    m_list->listModel()->setSelectedPath(m_sources.selectedPath());
    bindNotifications();
    shell::followUiLanguage(this, [this] { retranslate(); });
    retranslate();
    syncCount();
    syncDropHover();
}

// Each connection updates just the part its signal concerns, so a single added file does not
// rebuild the other rows.
void SourcePdfPanel::bindNotifications()
{
    const SourcePdfs& sources = m_document.sources();
    SourcePdfListModel* model = m_list->listModel();
    connect(&sources, &SourcePdfs::rowsInserted, this, [this, model](int first, int last) {
        // The range is inclusive: first 2 and last 4 give mid(2, 3). The paths are read back from
        // the document, which must therefore hold the new rows before it signals.
        model->insertTexts(first, m_document.sources().paths().mid(first, last - first + 1));
        syncCount();
    });
    connect(&sources, &SourcePdfs::rowsRemoved, this, [this, model](int first, int last) {
        model->removeTexts(first, last);
        syncCount();
    });
    connect(&sources, &SourcePdfs::listReset, this, [this, model] {
        // A reset names no range, so all rows are replaced. The model keeps the selected path
        // apart from the rows, and it survives this.
        model->setTexts(m_document.sources().paths());
        syncCount();
    });
    connect(&m_sources, &SourcePdfController::selectionChanged, this,
            [this, model] { model->setSelectedPath(m_sources.selectedPath()); });
    connect(&m_sources, &SourcePdfController::dropHoverChanged, this, [this] { syncDropHover(); });
    connect(&m_exports, &ExportController::runningChanged, this, [this] { syncButtons(); });

    connect(m_list, &SourcePdfList::rowPressed, this, [this](int row) {
        // The view's row is checked against the document before it is used as an index, and the
        // controller is given the path, not the row.
        if (row < m_document.sources().count())
            m_sources.select(m_document.sources().paths().at(row));
        m_list->setFocus(Qt::MouseFocusReason);
    });
    connect(m_list, &SourcePdfList::removeRequested, this, [this](int row) { m_sources.remove(row); });
    // Focus runs both ways: the widget reports what it really has, and the controller's node can
    // ask for it. A request while the list already has the focus changes nothing, so the two do
    // not circle.
    connect(m_list, &SourcePdfList::focusChanged, &m_sources.listFocus(), &FocusNodeModel::setHasFocus);
    connect(&m_sources.listFocus(), &FocusNodeModel::focusRequested, m_list, [this] { m_list->setFocus(); });
    connect(&m_sources.listScroll(), &ScrollModel::animateRequested, m_list, &SourcePdfList::animateScrollTo);
    // Reports every movement of the bar, whether by wheel, by drag or by a step of the animation
    // requested above, together with the height in view.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        m_sources.listScroll().setPosition(value, m_list->viewport()->height());
    });
    // Keys of the list are offered to the controller, and its answer decides whether the event
    // counts as handled.
    new shell::KeyEventScope(m_list, [this](QKeyEvent* event) {
        return m_sources.handleListKey(*event) ? shell::KeyEventResult::handled : shell::KeyEventResult::ignored;
    });
}

// The two invitation labels are created blank and get their text only here, so the constructor has
// to call this once besides following the language.
void SourcePdfPanel::retranslate()
{
    m_frame->titleLabel()->setText(panelTitle());
    m_add->setToolTip(shell::translateForState(QStringLiteral("PDF 추가")));
    m_clear->setToolTip(shell::translateForState(QStringLiteral("비우기")));
    m_list->removeButton()->setToolTip(shell::translateForState(QStringLiteral("제거")));
    m_dropLine->setText(shell::translateForState(QStringLiteral("PDF를 여기에 놓으세요")));
    m_clickLine->setText(shell::translateForState(QStringLiteral("또는 클릭해서 파일 선택")));
}

// The count comes from the document, not from the model. At 0 the invitation shows, from 1 on the
// list; the buttons follow because clearing depends on the same emptiness.
void SourcePdfPanel::syncCount()
{
    const SourcePdfs& sources = m_document.sources();
    m_count->setText(QString::number(sources.count()));
    m_pages->setCurrentWidget(sources.isEmpty() ? m_empty : static_cast<QWidget*>(m_list));
    syncButtons();
}

void SourcePdfPanel::syncButtons()
{
    // A running export disables both header buttons. The invitation click and the drop in
    // eventFilter do not consult this state.
    const bool running = m_exports.isRunning();
    m_add->setEnabled(!running);
    m_clear->setEnabled(!m_document.sources().isEmpty() && !running);
}

void SourcePdfPanel::syncDropHover()
{
    // The hover flag is read from the controller, so the drag handlers only set it there and leave
    // the restyling to its signal.
    m_body->setStyleSheet(bodyStyle(m_sources.isDropHovering()));
}

// Watches two widgets: the invitation for clicks and the body for drags. Returning true keeps an
// event from the widget, false lets it through.
bool SourcePdfPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_empty && event->type() == QEvent::MouseButtonRelease) {
        // A click counts on release and only inside the widget, so pressing and then sliding off
        // before letting go cancels it.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_empty->rect().contains(
                static_cast<QMouseEvent*>(event)->position().toPoint()))
            m_sources.startPick();
        return false;
    }
    if (watched != m_body)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!carriesLocalFiles(drag->mimeData()))
            return false;
        // A drag that is not accepted on entry brings no further moves and no drop to this widget,
        // so acceptance cannot wait until the drop.
        drag->acceptProposedAction();
        m_sources.setDropHovering(true);
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (carriesLocalFiles(drag->mimeData()))
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        m_sources.setDropHovering(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop ends the drag without a DragLeave, so the highlight is cleared here, and before
        // the early return, or it would remain after a drop that brings no local file.
        m_sources.setDropHovering(false);
        const QStringList paths = droppedLocalFiles(drop->mimeData());
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        m_sources.startAdd(paths);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace dorvalink::workspace
