/*
 * Turns the panel state into widgets and sends clicks and keys back to it. Each change the state
 * signals reaches onStateChanged, which either syncs the set of columns or just refreshes the
 * existing ones, then updates the delete button. Syncing matches views to columns by id, so a view
 * still wanted is reused and a closed one leaves its scroll position behind. Texts are filled in
 * separately, so a language change can repeat that step alone. A drag started here shows a painted
 * card, and its decoded payload is cached until the drag ends.
 */
#include "workspace/library/watermark_library_panel.h"

#include "localization/inline_texts.h"
#include "localization/korean_translation.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/text_size.h"
#include "workspace/library/library_column_view.h"
#include "workspace/library/library_drag_mime.h"
#include "workspace/library/library_row_widget.h"
#include "workspace/library/library_text_metrics.h"
#include "workspace/models/field_binding.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace dorvalink::workspace {

namespace {

const QString kHint = QStringLiteral("Ctrl·Shift 다중 선택 · 우클릭으로 그룹에 추가");
const QString kCreateGroup = QStringLiteral("그룹 만들기");
const QString kDeleteForever = QStringLiteral("영구 삭제");

QString addMultipleLabel()
{
    shell::InlineTexts texts;
    shell::initInlineTexts(texts);
    return texts.addMultipleWatermarksLabel();
}

} // namespace

WatermarkLibraryPanel::WatermarkLibraryPanel(WatermarkLibraryPanelState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("watermark-library-columns"));
    // The panel takes the focus by a click but is left out of the Tab order.
    setFocusPolicy(Qt::ClickFocus);
    bindFocusNode(this, state.panelFocus);
    new shell::KeyEventScope(this, [this](QKeyEvent* event) {
        return m_state.handleLibraryKey(*event) ? shell::KeyEventResult::handled : shell::KeyEventResult::ignored;
    });

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("library-hint"));
    shell::setTextSize(m_hint, 12);
    QPalette hintColours = m_hint->palette();
    hintColours.setColor(QPalette::WindowText, shell::appPaletteOf(this).faintText);
    m_hint->setPalette(hintColours);

    m_columnsScroll = new QScrollArea(this);
    m_columnsScroll->setObjectName(QStringLiteral("library-columns-scroll"));
    m_columnsScroll->setFrameShape(QFrame::NoFrame);
    m_columnsScroll->setWidgetResizable(true);
    // Only sideways scrolling happens here; up and down, each column scrolls its own list.
    m_columnsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_columnsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_columnsRow = new QWidget;
    m_columnsLayout = new QHBoxLayout(m_columnsRow);
    m_columnsLayout->setContentsMargins(0, 0, 0, 0);
    m_columnsLayout->setSpacing(0);
    // The stretch keeps the columns to the left. syncColumns inserts from index 0 up, so the
    // stretch stays behind them.
    m_columnsLayout->addStretch(1);
    // The row is created without a parent because the scroll area takes ownership of it here. Its
    // layout is already in place, as QScrollArea needs for sizing the widget.
    m_columnsScroll->setWidget(m_columnsRow);

    m_createGroup = shell::makeAppButton(QString(), shell::AppButtonVariant::text,
                                         QStringLiteral("library-create-group"), this);
    shell::setAppButtonIcon(m_createGroup, QStringLiteral("create_new_folder"));
    connect(m_createGroup, &QPushButton::clicked, this, [this] { m_state.createLibraryGroup(); });
    m_bulkAdd = shell::makeAppButton(QString(), shell::AppButtonVariant::text,
                                     QStringLiteral("library-bulk-watermark-open"), this);
    shell::setAppButtonIcon(m_bulkAdd, QStringLiteral("playlist_add"));
    connect(m_bulkAdd, &QPushButton::clicked, this, [this] { m_state.openBulkAdd(); });
    m_deleteForever = shell::makeAppButton(QString(), shell::AppButtonVariant::text,
                                           QStringLiteral("library-delete-forever"), this);
    // A click handler cannot wait for the confirmation, so the removal runs detached and its
    // failures go to the screen.
    connect(m_deleteForever, &QPushButton::clicked, this,
            [this] { m_state.runDetached(m_state.removeSelectedLibraryItems()); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_createGroup);
    buttons->addWidget(m_bulkAdd);
    buttons->addWidget(m_deleteForever);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(m_hint);
    layout->addWidget(m_columnsScroll, 1);
    layout->addLayout(buttons);

    connect(&state, &WatermarkLibraryPanelState::changed, this, &WatermarkLibraryPanel::onStateChanged);
    connect(&state, &WatermarkLibraryPanelState::revealRowRequested, this,
            [this](const LibraryColumn& column, const data::LibraryItemRef& item) {
                if (LibraryColumnView* view = columnView(column))
                    view->list()->revealRow(item);
            });
    shell::followUiLanguage(this, [this] {
        refreshTexts();
        m_state.retranslateColumns();
    });
    // No signal announces the state that already exists, so the first fill is done by hand. With
    // no views yet, syncColumns creates them all.
    refreshTexts();
    syncColumns();
    refreshButtons();
}

WatermarkLibraryPanel::~WatermarkLibraryPanel() = default;

LibraryColumnView* WatermarkLibraryPanel::columnView(const LibraryColumn& column) const
{
    for (LibraryColumnView* view : m_columns) {
        if (view->column() == column)
            return view;
    }
    return nullptr;
}

void WatermarkLibraryPanel::onStateChanged(int changes)
{
    // Syncing rebuilds the kept views, so a refresh on top is not needed: columnsChanged with
    // selectionChanged (0x1 | 0x2 = 0x3) takes this branch alone.
    if (changes & WatermarkLibraryPanelState::columnsChanged)
        syncColumns();
    else if (changes & (WatermarkLibraryPanelState::selectionChanged | WatermarkLibraryPanelState::editsChanged))
        refreshColumns();
    refreshButtons();
}

void WatermarkLibraryPanel::syncColumns()
{
    const QList<LibraryColumn> wanted = m_state.columns();
    QList<LibraryColumnView*> kept;
    for (int index = 0; index < wanted.size(); ++index) {
        LibraryColumnView* view = columnView(wanted.at(index));
        if (view == nullptr) {
            view = new LibraryColumnView(m_state, *this, wanted.at(index), index, m_columnsRow);
            if (const auto saved = m_scrollPositions.find(wanted.at(index)); saved != m_scrollPositions.end())
                view->list()->verticalScrollBar()->setValue(saved->second);
        } else {
            // A kept view may have moved. When the path shrinks from [A, B] to [B], the view of B
            // goes from index 2 to 1.
            view->setColumnIndex(index);
            view->rebuild();
        }
        kept.append(view);
    }
    for (LibraryColumnView* view : std::as_const(m_columns)) {
        if (kept.contains(view))
            continue;
        m_scrollPositions[view->column()] = view->list()->verticalScrollBar()->value();
        // The column may be the one whose event led here (a drop, a click): it goes once that has returned.
        view->hide();
        view->deleteLater();
    }
    for (int index = 0; index < kept.size(); ++index) {
        // Inserting a widget that is already in the layout moves it, so the kept views end up in
        // the wanted order. A child added to a visible parent stays hidden until show is called.
        m_columnsLayout->insertWidget(index, kept.at(index));
        kept.at(index)->show();
    }
    m_columns = kept;
}

void WatermarkLibraryPanel::refreshColumns()
{
    for (LibraryColumnView* view : std::as_const(m_columns))
        view->refresh();
}

void WatermarkLibraryPanel::refreshButtons()
{
    // In other columns the same operation would exclude items from a group or delete groups, which
    // this button's label does not say.
    m_deleteForever->setVisible(m_state.activeColumn == data::kAllContactsColumn && !m_state.selection.isEmpty());
}

void WatermarkLibraryPanel::refreshTexts()
{
    m_hint->setText(shell::translateForState(kHint));
    m_createGroup->setText(shell::translateForState(kCreateGroup));
    m_bulkAdd->setText(addMultipleLabel());
    m_deleteForever->setText(shell::translateForState(kDeleteForever));
}

// ---- Drag ------------------------------------------------------------------------------------------------------

std::optional<data::LibraryDragPayload> WatermarkLibraryPanel::payloadOf(const QMimeData* mime)
{
    if (!mayHoldLibraryDragPayload(mime))
        return std::nullopt;
    const QByteArray bytes = mime->data(kLibraryDragMimeType);
    // Repeated requests during one drag carry the same bytes and reuse the result, even a failed
    // decode. A null array compares equal to an empty one, so the null test is what forces the
    // first decode.
    if (bytes != m_payloadBytes || m_payloadBytes.isNull()) {
        m_payloadBytes = bytes;
        m_payload = decodeLibraryDragPayload(mime);
    }
    return m_payload;
}

QPixmap WatermarkLibraryPanel::dragCard(const data::LibraryDragPayload& payload, QSize rowSize) const
{
    const QString text = shell::translateForState(m_state.dragCardText(payload));
    QFont font = libraryRowFont();
    const QFontMetrics metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int textHeight = int(lines.size()) * metrics.lineSpacing();
    // At a line spacing of 17, one line needs 17 + 16 = 33 and gets the minimum of 34, while two
    // lines get 50.
    const QSize size(std::max(rowSize.width(), 120), std::max(34, textHeight + 16));
    constexpr int kShadow = 4; // the card is raised: a soft shadow below and to the right
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels: a 120 by 34 card at ratio 2 becomes 248 by 76, shadow
    // included.
    QPixmap card((size + QSize(kShadow, kShadow)) * ratio);
    card.setDevicePixelRatio(ratio);
    card.fill(Qt::transparent);
    QPainter painter(&card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    // The four translucent shapes overlap, so the shadow is darkest beside the card and fades
    // outwards. The card is painted over them afterwards.
    for (int offset = 1; offset <= kShadow; ++offset)
        painter.drawRoundedRect(QRectF(offset, offset + 1, size.width() - 1, size.height() - 1), 6, 6);
    painter.setPen(QPen(shell::amberAccent(), 1));
    painter.setBrush(palette().color(QPalette::Button));
    // The half-pixel offset centres the 1 px outline on a pixel row, which keeps it sharp.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6, 6);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(QRect(12, 8, size.width() - 20, size.height() - 16), Qt::AlignLeft | Qt::AlignTop, text);
    return card;
}

void WatermarkLibraryPanel::startRowDrag(LibraryRowWidget* row, const data::LibraryDragPayload& payload,
                                         QPoint hotSpot)
{
    const QPointer<WatermarkLibraryPanel> self(this);
    const QPointer<LibraryRowWidget> source(row);
    // Qt deletes the drag object itself after exec, so it must live on the heap and is not deleted
    // here.
    auto* drag = new QDrag(this);
    drag->setMimeData(encodeLibraryDragPayload(payload));
    const QPixmap card = dragCard(payload, row->size());
    drag->setPixmap(card);
    drag->setHotSpot(QPoint(std::clamp(hotSpot.x(), 0, card.width() - 1), std::clamp(hotSpot.y(), 0, 33)));
    row->setDragSource(true);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // Qt ran its own loop: the panel, the row or both may have gone meanwhile.
    if (!self)
        return;
    // Clearing makes the bytes null again, so the next drag is decoded afresh.
    m_payloadBytes.clear();
    m_payload.reset();
    if (source)
        source->setDragSource(false);
}

} // namespace dorvalink::workspace
