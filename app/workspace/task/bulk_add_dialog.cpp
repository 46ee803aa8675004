/*
 * Builds the dialog for adding many texts at once and runs it as an awaitable call.
 * showBulkAddDialog sizes the content from the window and hands a builder to the dialog host,
 * which makes the BulkAddDialog. From then on each change of the input runs refresh(), which
 * analyses the whole text anew and updates the preview, the counts, the warning and the apply
 * button from that one result. Apply closes the dialog with the analysed lines, not with the raw
 * text; cancel closes it without a result.
 */
#include "workspace/task/bulk_add_dialog.h"

#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/composition_tracker.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/text_editing.h"
#include "shell/kit/text_size.h"
#include "workspace/task/bulk_add_preview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

constexpr int kContentWidth = 760;
constexpr int kMinContentHeight = 260;
constexpr int kMaxContentHeight = 460;
constexpr int kWindowMargin = 260;

// An outlined multi-line field whose label always sits in a gap of the top border.
class OutlinedTextArea : public QWidget {
public:
    OutlinedTextArea(const QString& label, QPlainTextEdit* editor, QWidget* parent)
        : QWidget(parent), m_label(label), m_editor(editor)
    {
        // The text style comes before the margins, because labelHeight() measures this widget's
        // current font.
        shell::setTextStyle(this, shell::TextRole::bodySmall);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, labelHeight() + 4, 4, 6);
        layout->addWidget(editor);
        editor->setFrameShape(QFrame::NoFrame);
        editor->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;border:none}"));
        // The border is drawn by this widget but depends on the editor's focus, so the editor's
        // focus events have to be watched here.
        editor->installEventFilter(this);
    }

protected:
    // Asks only for a repaint and passes the event on, so the editor still handles its own focus
    // change.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }

    // Keeps the top margin in step with the label's height. The layout is tested because the
    // constructor sets the text style before it makes the layout, so a font change can arrive
    // while there is none.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange && layout())
            layout()->setContentsMargins(12, labelHeight() + 4, 4, 6);
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = m_editor->hasFocus();
        const QColor border = focused ? palette().color(QPalette::Highlight) : shell::themeColorsOf(this).outline;
        // The box starts at half the label's height, so its top border runs through the middle of
        // the label: with a label 16 high the border is at 8 and the label covers 0 to 16.
        const double top = labelHeight() / 2.0;
        const QRectF box = QRectF(rect()).adjusted(0.5, top, -0.5, -0.5);
        const int labelWidth = fontMetrics().horizontalAdvance(m_label);
        // The gap is 8 wider than the label, and the label is centred in it, which leaves 4 free
        // on each side between the text and the border.
        const QRectF gap(box.left() + 8, 0, labelWidth + 8, labelHeight());

        QPainterPath outline;
        outline.addRoundedRect(box, 4, 4);
        painter.save();
        QPainterPath visible;
        visible.addRect(QRectF(rect()));
        QPainterPath hole;
        hole.addRect(gap);
        // Clips the gap out instead of painting over the border, so whatever background lies
        // behind the widget shows there and no fill colour has to match it.
        painter.setClipPath(visible.subtracted(hole));
        painter.setPen(QPen(border, focused ? 2 : 1));
        painter.drawPath(outline);
        // Ends the clip before the label is drawn; the label lies inside the hole and would be cut
        // away with the border.
        painter.restore();

        painter.setPen(focused ? border : shell::appPaletteOf(this).mutedText);
        painter.drawText(gap, Qt::AlignCenter, m_label);
    }

private:
    int labelHeight() const { return fontMetrics().height(); }

    QString m_label;
    QPlainTextEdit* m_editor;
};

// Word wrap lets a long translation grow downwards instead of widening the dialog.
QLabel* textLabel(const QString& text, shell::TextRole role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    shell::setTextStyle(label, role);
    return label;
}

QWidget* titleRow(const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new shell::AppIcon(QStringLiteral("playlist_add"), 20.0, std::nullopt, row));
    auto* label = new QLabel(title, row);
    shell::setTextSize(label, 15, QFont::DemiBold);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

// A window 600 high gives 340; one 800 high would give 540 and is held at 460; a height of 0, used
// when there is no window, gives 260.
int bulkAddContentHeight(int windowHeight)
{
    return std::clamp(windowHeight - kWindowMargin, kMinContentHeight, kMaxContentHeight);
}

// The input and the list are made without a parent and get one when their layouts are installed.
// The body reads m_texts, not the parameter, which has been moved from by then. The labels and
// buttons start as null and are all made before refresh() first runs, since it uses most of them
// without a test.
BulkAddDialog::BulkAddDialog(QSet<QString> existingTexts, shell::InlineTexts texts, int contentHeight, QWidget* parent)
    : QWidget(parent),
      m_existingTexts(std::move(existingTexts)),
      m_texts(std::move(texts)),
      m_input(new QPlainTextEdit),
      m_preview(new QListView),
      m_model(new BulkAddPreviewModel(this)),
      m_previewTitle(nullptr),
      m_summary(nullptr),
      m_lengthWarning(nullptr),
      m_cancel(nullptr),
      m_apply(nullptr)
{
    setObjectName(QStringLiteral("bulk-watermark-dialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(titleRow(m_texts.addMultipleWatermarksLabel(), this));

    auto* content = new QWidget(this);
    // The size is fixed, so the two halves, the only stretching part of this column, give up
    // height when the help text wraps or the length warning appears.
    content->setFixedSize(kContentWidth, contentHeight);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    QLabel* help = textLabel(m_texts.bulkAddHelpText(), shell::TextRole::bodyMedium, content);
    help->setObjectName(QStringLiteral("bulk-watermark-help"));
    body->addWidget(help);
    body->addSpacing(12);

    auto* halves = new QHBoxLayout;
    halves->setSpacing(16);
    m_input->setObjectName(QStringLiteral("bulk-watermark-input"));
    // Tab leaves the field instead of typing a tab character, so the buttons can be reached by
    // keyboard.
    m_input->setTabChangesFocus(true);
    shell::setTextStyle(m_input, shell::TextRole::bodyMedium);
    halves->addWidget(new OutlinedTextArea(m_texts.bulkAddInputLabel(), m_input, content), 1);

    auto* previewSide = new QVBoxLayout;
    previewSide->setSpacing(8);
    m_previewTitle = textLabel(QString(), shell::TextRole::titleSmall, content);
    m_previewTitle->setObjectName(QStringLiteral("bulk-watermark-preview-title"));
    previewSide->addWidget(m_previewTitle);
    m_preview->setObjectName(QStringLiteral("bulk-watermark-preview"));
    m_preview->setModel(m_model);
    m_preview->setItemDelegate(new BulkAddPreviewDelegate(m_preview));
    // Holds because the delegate's height depends on the font and not on the line; a delegate with
    // rows of different heights would need this turned off.
    m_preview->setUniformItemSizes(true);
    m_preview->setSpacing(4);
    m_preview->setSelectionMode(QAbstractItemView::NoSelection);
    m_preview->setFocusPolicy(Qt::NoFocus);
    m_preview->setFrameShape(QFrame::NoFrame);
    // An always visible bar keeps the width of the rows the same as the list grows past its
    // height, so the chips do not shift while the user types.
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_preview->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_preview->setStyleSheet(QStringLiteral("QListView{background:transparent}"));
    shell::setTextStyle(m_preview, shell::TextRole::bodyMedium);
    previewSide->addWidget(m_preview, 1);
    halves->addLayout(previewSide, 1);
    body->addLayout(halves, 1);

    body->addSpacing(12);
    m_summary = textLabel(QString(), shell::TextRole::bodySmall, content);
    m_summary->setObjectName(QStringLiteral("bulk-watermark-summary"));
    m_summary->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).mutedText.name()));
    body->addWidget(m_summary);
    m_lengthWarning = textLabel(m_texts.bulkAddLengthLimitText(), shell::TextRole::bodySmall, content);
    m_lengthWarning->setObjectName(QStringLiteral("bulk-watermark-length-warning"));
    m_lengthWarning->setStyleSheet(QStringLiteral("color:%1").arg(shell::appPaletteOf(this).error.name()));
    body->addWidget(m_lengthWarning);
    column->addWidget(content);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_cancel = shell::makeAppButton(m_texts.bulkAddCancelLabel(), shell::AppButtonVariant::text,
                                    QStringLiteral("bulk-watermark-cancel"), this);
    m_cancel->setMinimumSize(72, 30);
    m_apply = shell::makeAppButton(QString(), shell::AppButtonVariant::filled, QStringLiteral("bulk-watermark-apply"), this);
    m_apply->setMinimumSize(84, 30);
    actions->addWidget(m_cancel);
    actions->addWidget(m_apply);
    column->addLayout(actions);

    connect(m_cancel, &QPushButton::clicked, this, [this] { shell::closeDialog(this); });
    // Repeats the rule that enables the button, so an empty or overlong list cannot leave the
    // dialog as its result. The value is a QStringList, the type showBulkAddDialog waits for.
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (m_analysis.canApply())
            shell::closeDialogWith(this, QVariant(m_analysis.lines));
    });
    connect(m_input, &QPlainTextEdit::textChanged, this, &BulkAddDialog::refresh);
    shell::CompositionTracker::of(m_input); // follows the input method from the first keystroke on
    new shell::KeyEventScope(m_input, [this](QKeyEvent* event) { return shell::handleBulkInputKey(m_input, event); });
    // No text has changed yet, so the first state is set by hand: it fills the title, summary and
    // apply label made empty above, hides the warning and disables apply.
    refresh();
}

// The analysis comes first, as every widget below is set from it. With the input "A", "B", "A" and
// a task that shows "B", the preview holds one line, the title ends in "(1)" and the summary gets
// one repeat and one text already in the task. Overlong lines stay in the preview and in the count
// while the warning shows and apply is disabled.
void BulkAddDialog::refresh()
{
    m_analysis = BulkAddAnalysis::of(m_input->toPlainText(), m_existingTexts);
    m_model->setTexts(m_analysis.lines);
    const int count = int(m_analysis.lines.size());
    m_previewTitle->setText(m_texts.bulkAddPreviewTitle() + QStringLiteral(" (") + QString::number(count)
                            + QStringLiteral(")"));
    m_summary->setText(m_texts.bulkAddExcludedText(m_analysis.repeatedCount, m_analysis.alreadyInTaskCount));
    m_lengthWarning->setVisible(m_analysis.hasOverlongLine());
    m_apply->setText(m_texts.bulkAddCountLabel(count));
    m_apply->setEnabled(m_analysis.canApply());
}

// The texts are taken by value because a coroutine outlives the caller's expression; a reference
// could dangle by the time it resumes.
QCoro::Task<std::optional<QStringList>> showBulkAddDialog(QWidget* context, QSet<QString> existingTexts)
{
    shell::InlineTexts texts;
    shell::initInlineTexts(texts);
    // The height is read once, when the dialog opens; resizing the window later does not change
    // the content's height.
    const int windowHeight = context && context->window() ? context->window()->height() : 0;
    const int contentHeight = bulkAddContentHeight(windowHeight);
    // The builder holds its own copies of the texts and the height, so it can be moved into the
    // dialog host without pointing back to local variables.
    shell::AppDialogBuilder builder = [existing = std::move(existingTexts), texts, contentHeight](shell::AppDialogRoute& route) {
        auto* dialog = new BulkAddDialog(existing, texts, contentHeight);
        route.setInitialFocus(dialog->input());
        return dialog;
    };
    QCoro::Task<std::optional<QStringList>> showing = shell::showAppDialog<QStringList>(context, std::move(builder), true);
    co_return co_await std::move(showing);
}

} // namespace dorvalink::workspace
