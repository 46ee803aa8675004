/*
 * Builds the column of heading, body and action row that fills a dialog, and a one-line label that
 * cuts long text. The constructor sets up the three areas once; later calls append to the body or
 * the action row. Each added button, and each layout request after that, measures the action row
 * again and may change the fixed width. The error line joins the body only when first asked for.
 */
#include "shell/kit/dialog_layout.h"

#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvalink::shell {

AppDialogLayout::AppDialogLayout(const QString& icon, const QString& title, int contentWidth, QWidget* parent)
    : QWidget(parent), m_designWidth(contentWidth), m_body(new QVBoxLayout), m_actions(new QHBoxLayout),
      m_title(new QLabel(title, this))
{
    setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    if (!icon.isEmpty())
        heading->addWidget(new AppIcon(icon, 22, std::nullopt, this));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    setTextStyle(m_title, TextRole::titleLarge);
    heading->addWidget(m_title, 1);
    column->addLayout(heading);

    m_body->setSpacing(10);
    column->addLayout(m_body, 1);

    m_actions->setSpacing(8);
    // The stretch comes before the buttons and takes the spare width, which keeps them at the
    // right edge.
    m_actions->addStretch(1);
    column->addLayout(m_actions);
}

bool AppDialogLayout::event(QEvent* event)
{
    // A button's label changed (a language switch, a new state): its row may need another width.
    if (event->type() == QEvent::LayoutRequest)
        fitWidthToButtons();
    return QWidget::event(event);
}

void AppDialogLayout::fitWidthToButtons()
{
    // The design width is a lower bound, not a starting point that grows: with 400 designed, a row
    // needing 430 gives 430, and a row that later shrinks to 380 gives 400 again.
    setFixedWidth(std::max(m_designWidth, m_actions->sizeHint().width()));
}

QLabel* makeMutedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:%1").arg(appPaletteOf(parent).mutedText.name()));
    return label;
}

QLabel* AppDialogLayout::addParagraph(const QString& text)
{
    QLabel* paragraph = makeMutedLabel(text, this);
    m_body->addWidget(paragraph);
    return paragraph;
}

QLabel* AppDialogLayout::errorLabel()
{
    // The first call fixes the line's place in the body: widgets added afterwards stand below it.
    // Later calls return the same label, so setError can be called repeatedly.
    if (!m_error) {
        m_error = new QLabel(this);
        m_error->setObjectName(QStringLiteral("dialog-error"));
        m_error->setTextFormat(Qt::PlainText);
        m_error->setWordWrap(true);
        m_error->setStyleSheet(QStringLiteral("color:%1").arg(themeColorsOf(this).error.name()));
        // Without an explicit hide, the empty label would appear together with its parent.
        m_error->hide();
        m_body->addWidget(m_error);
    }
    return m_error;
}

void AppDialogLayout::setError(const QString& text)
{
    QLabel* label = errorLabel();
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QPushButton* AppDialogLayout::addButton(const QString& label, AppButtonVariant variant, const QString& automationKey)
{
    QPushButton* button = makeAppButton(label, variant, automationKey, this);
    m_actions->addWidget(button);
    fitWidthToButtons();
    return button;
}

QPushButton* AppDialogLayout::addCloseButton(const QString& label, const QString& automationKey)
{
    QPushButton* button = addButton(label, AppButtonVariant::text, automationKey);
    connect(button, &QPushButton::clicked, this, [this] { closeDialog(this); });
    return button;
}

PlainTextLine::PlainTextLine(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(text);
}

void PlainTextLine::setText(const QString& text)
{
    m_text = text;
    setToolTip(text);
    // The size hint depends on the text, so the layout must ask for it again; update() alone would
    // only repaint at the old size.
    updateGeometry();
    update();
}

QSize PlainTextLine::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

// A minimum width of zero lets a layout squeeze the line below its text width; paintEvent then
// shortens the text with an ellipsis.
QSize PlainTextLine::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void PlainTextLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QString line = m_text;
    // drawText would break the line at a newline, so "a\nb" is painted as "a b". Only this copy
    // changes; text() and the tooltip keep the newline.
    line.replace(u'\n', u' ');
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(line, Qt::ElideRight, width()));
}

} // namespace dorvalink::shell
