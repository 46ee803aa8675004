#include "shell/kit/clamped_text_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace dorvalink::shell {

namespace {

// Past this many characters nothing more can show in a few lines; the rest is not laid out.
constexpr qsizetype kLayoutLimit = 4'000;
// A line width no text reaches, for measuring a line as it runs.
constexpr qreal kUnboundedWidth = 1e6;

QString layoutText(const QString& text)
{
    QString shown = text.left(kLayoutLimit);
    shown.replace(u'\n', QChar::LineSeparator);
    return shown;
}

} // namespace

ClampedTextLabel::ClampedTextLabel(int maxLines, QWidget* parent) : QWidget(parent), m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedTextLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ClampedTextLabel::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

QStringList ClampedTextLabel::visibleLines(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QString shown = layoutText(m_text);
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qsizetype lastStart = 0;
    bool more = shown.size() < m_text.size();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == m_maxLines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        QString text = shown.mid(line.textStart(), line.textLength());
        if (text.endsWith(QChar::LineSeparator))
            text.chop(1);
        lines.append(text);
    }
    layout.endLayout();
    if (more && !lines.isEmpty()) {
        // The cut line holds the rest of the text on one line, ending in an ellipsis.
        QString rest = shown.mid(lastStart);
        rest.replace(QChar::LineSeparator, u' ');
        lines.last() = fontMetrics().elidedText(rest + QStringLiteral(" \u2026"), Qt::ElideRight, width);
    }
    return lines;
}

int ClampedTextLabel::heightForWidth(int width) const
{
    const qsizetype lines = std::max<qsizetype>(1, visibleLines(width).size());
    return int(lines) * fontMetrics().lineSpacing();
}

QSize ClampedTextLabel::sizeHint() const
{
    // Measured by the layout that draws it and rounded up: a width a fraction of a pixel short would wrap
    // the last word and cut it.
    QTextLayout layout(layoutText(m_text.left(80)), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal natural = 0; // the widest of the text's own lines
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kUnboundedWidth);
        natural = std::max(natural, line.naturalTextWidth());
    }
    layout.endLayout();
    return {int(std::ceil(natural)), fontMetrics().lineSpacing()};
}

QSize ClampedTextLabel::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing()};
}

void ClampedTextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    const int lineHeight = fontMetrics().lineSpacing();
    int y = 0;
    for (const QString& line : visibleLines(width())) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

void ClampedTextLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace dorvalink::shell
