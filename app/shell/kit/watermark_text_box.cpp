/*
 * A text field that grows with its wrapped lines sits in a box that turns Enter into a submission.
 * Changes of the document's size and of the widget's size both end in fitHeightToText, which fixes
 * the height that sizeHint computes. The field's keys reach the box's filter, where a handler from
 * setKeyHandler decides alone if there is one; otherwise Enter is taken and other keys are left to
 * the field.
 */
#include "shell/kit/watermark_text_box.h"

#include "common/text.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/composition_tracker.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/text_editing.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QtMath>

namespace dorvalink::shell {

GrowingTextEdit::GrowingTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    setTabChangesFocus(true);
    // The plain text layout gives the document's height in lines, wrapped lines included; it changes with
    // the text and with the width.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GrowingTextEdit::fitHeightToText);
    // Gives the empty field its one-line height before any size signal arrives.
    fitHeightToText();
}

QSize GrowingTextEdit::sizeHint() const
{
    // The document's height is a number of lines here, not pixels, so it is multiplied by the line
    // spacing. Three lines at 16 px give 3 * 16 + 6 = 54, and an empty document still counts as
    // one line.
    const int lines = qMax(1, qCeil(document()->size().height()));
    const int lineHeight = fontMetrics().lineSpacing();
    return {QPlainTextEdit::sizeHint().width(), lines * lineHeight + 6};
}

QSize GrowingTextEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), sizeHint().height()};
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event)
{
    // The base class goes first because it wraps the text to the new width, and the line count is
    // read from that result. Fixing a height that is already in force changes nothing, so the
    // resize settles.
    QPlainTextEdit::resizeEvent(event);
    fitHeightToText();
}

void GrowingTextEdit::fitHeightToText()
{
    setFixedHeight(sizeHint().height());
}

WatermarkTextBox::WatermarkTextBox(const QString& fieldKey, const QString& hintText,
                                   std::function<bool(const QString&)> onSubmit, QWidget* parent)
    : QWidget(parent), m_field(new GrowingTextEdit(this)), m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("watermark-text-box"));
    // A QWidget subclass draws a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    const QString fill = isDarkTheme(this) ? appPaletteOf(this).panelBackground.name() : QStringLiteral("#F9FAFD");
    setStyleSheet(QStringLiteral("#watermark-text-box{background:%1;border:1px solid palette(mid);border-radius:5px}"
                                 "QPlainTextEdit{background:transparent;border:none}")
                      .arg(fill));
    setMinimumHeight(34);

    m_field->setObjectName(fieldKey);
    m_field->setPlaceholderText(hintText);
    setTextSize(m_field, 13);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    row->addWidget(new AppIcon(QStringLiteral("add"), 17.0, QColor(0x58, 0x67, 0xA0), this), 0, Qt::AlignTop);
    row->addWidget(m_field, 1);

    CompositionTracker* composition = CompositionTracker::of(m_field);
    new KeyEventScope(m_field, [this, composition](QKeyEvent* event) {
        // Looked up on each event, so a handler set after construction takes effect from the next
        // key.
        if (m_keyHandler)
            return m_keyHandler(event);
        if (event->type() != QEvent::KeyPress || !isEnterKey(event))
            return KeyEventResult::ignored;
        // Reporting these as handled keeps them from the field, which would otherwise insert a
        // line break. Repeats are tested first, so the composition tracker is asked only about
        // real presses.
        if (event->isAutoRepeat() || composition->takeEnterForInputMethod(event))
            return KeyEventResult::handled;
        if (event->modifiers() & Qt::ShiftModifier)
            insertNewlineAtSelection(m_field);
        else
            submitWatermarkText(m_field->toPlainText());
        return KeyEventResult::handled;
    });
}

void WatermarkTextBox::submitWatermarkText(const QString& text)
{
    const QString trimmed = trimText(text);
    // Blank text never reaches the callback, and the field keeps what was typed.
    if (trimmed.isEmpty() || !m_onSubmit)
        return;
    // A refused text stays in the field, so it can be corrected and sent again.
    if (!m_onSubmit(trimmed))
        return;
    // Empties the field whatever `text` was, also when a caller passes something other than the
    // field's content.
    m_field->clear();
    m_field->setFocus(Qt::OtherFocusReason);
}

} // namespace dorvalink::shell
