/*
 * Paints one preview and turns left clicks on it into signals that carry its path. display()
 * stores what the cell shows and asks for a repaint; paintEvent() then works from those stored
 * values, drawing the frame, then the failure text or the page, then the name. The page is fitted
 * into the space above the name strip, and its scaled pixmap is held between paints. A cell can be
 * given another path later, with releasePicture() dropping its images in between.
 */
#include "workspace/preview/preview_cell.h"

#include "shell/kit/app_palette.h"
#include "shell/kit/progress_ring.h"
#include "shell/kit/text_size.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace dorvalink::workspace {

namespace {

constexpr double kNameHeight = 34;
constexpr double kPageMargin = 10;
constexpr double kDefaultAspectRatio = 0.707;
constexpr int kSpinnerSide = 28;

} // namespace

PreviewCell::PreviewCell(QWidget* parent) : QWidget(parent), m_spinner(new shell::ProgressRing(kSpinnerSide, this))
{
    // Painting leaves the space around the page and text untouched, so Qt must not assume that the
    // cell covers its whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::PointingHandCursor);
    shell::setTextSize(this, 13);
    m_spinner->hide();
}

void PreviewCell::display(const QString& path, const QString& name, bool selected,
                       const std::optional<engine::PreviewResult>& result, const QString& failureText)
{
    if (path != m_path)
        setObjectName(QStringLiteral("pdf-preview-") + path);
    m_path = path;
    m_name = name;
    m_selected = selected;
    m_result = result;
    m_failureText = failureText;
    // No result at all means still waiting; a result that holds an error stops the spinner just as
    // a picture does.
    const bool spinning = !m_result;
    m_spinner->setVisible(spinning);
    placeSpinner();
    update();
}

void PreviewCell::releasePicture()
{
    // m_scaledFrom shares ownership of the full image, so resetting m_result alone would keep that
    // image in memory.
    m_result.reset();
    m_scaledFrom.reset();
    m_scaled = QPixmap();
}

bool PreviewCell::isSpinning() const
{
    // isVisible() is also false while the cell or a parent is hidden, whatever the result.
    return m_spinner->isVisible();
}

QRectF PreviewCell::pictureArea() const
{
    return QRectF(0, 0, width(), std::max(0.0, height() - kNameHeight));
}

QRectF PreviewCell::pageRect() const
{
    const QRectF area = pictureArea().adjusted(kPageMargin, kPageMargin, -kPageMargin, -kPageMargin);
    if (area.width() <= 0 || area.height() <= 0)
        return {};
    // A missing or non-positive ratio falls back to the default, which also keeps the division
    // below from hitting zero. In an area of 180 by 264, ratio 0.707 gives a page 180 wide and
    // about 255 high; ratio 0.5 would need a height of 360, so the height is held at 264 and the
    // width becomes 132.
    const double ratio = m_result && m_result->aspectRatio > 0 ? m_result->aspectRatio : kDefaultAspectRatio;
    QSizeF page(area.width(), area.width() / ratio);
    if (page.height() > area.height())
        page = QSizeF(area.height() * ratio, area.height());
    return QRectF(area.center().x() - page.width() / 2, area.center().y() - page.height() / 2, page.width(),
                  page.height());
}

void PreviewCell::placeSpinner()
{
    const QPointF centre = pictureArea().center();
    m_spinner->move(int(centre.x()) - kSpinnerSide / 2, int(centre.y()) - kSpinnerSide / 2);
}

void PreviewCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSpinner();
}

void PreviewCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const shell::AppPalette colours = shell::appPaletteOf(this);
    // The 2 px pen of a selected cell reaches 1 px outside its path, so the inset keeps it from
    // being cut at the edge.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPen border = m_selected ? QPen(shell::amberAccent(), 2) : QPen(colours.faintText, 0.6);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 8, 8);

    // An error wins over a picture; with neither, just the frame and the name are drawn.
    if (m_result && m_result->errorText)
        paintFailure(painter);
    else if (m_result && m_result->picture)
        paintPage(painter);

    const QRectF nameBox(10, height() - kNameHeight, width() - 20, kNameHeight - 4);
    QFont nameFont = font();
    nameFont.setBold(m_selected);
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString name = QFontMetrics(nameFont).elidedText(m_name, Qt::ElideRight, int(nameBox.width()));
    painter.drawText(nameBox, Qt::AlignCenter | Qt::TextSingleLine, name);
}

void PreviewCell::paintPage(QPainter& painter)
{
    const QRectF page = pageRect();
    if (page.isEmpty())
        return;
    // A soft shadow under the page, then the page, then the picture fitted inside it.
    for (int step = 1; step <= 4; ++step) {
        // The four translucent layers overlap near the page and thin out to one at the rim, which
        // makes the fade; the 2 px shift puts more of it below.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 18));
        painter.drawRoundedRect(page.adjusted(-step, -step + 2, step, step + 2), 2 + step, 2 + step);
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.8));
    painter.drawRect(page);

    const QImage& picture = *m_result->picture;
    // The target is in device pixels: a page of 180 by 254.6 on a screen of ratio 2 asks for 360
    // by 509.
    const QSize target = (page.size() * devicePixelRatioF()).toSize();
    if (m_scaledFrom != m_result->picture || m_scaled.size() != target) {
        m_scaled = QPixmap::fromImage(picture.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Without this ratio the pixmap would be drawn at twice its size on such a screen.
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
        m_scaledFrom = m_result->picture;
    }
    // Keeping the aspect ratio can leave the pixmap narrower or shorter than the page, so it is
    // centred by its own size.
    const QSizeF shown = m_scaled.deviceIndependentSize();
    painter.drawPixmap(QPointF(page.center().x() - shown.width() / 2, page.center().y() - shown.height() / 2), m_scaled);
}

void PreviewCell::paintFailure(QPainter& painter)
{
    const QRectF area = pictureArea().adjusted(14, 14, -14, -14);
    painter.setPen(shell::appPaletteOf(this).error);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_failureText);
}

void PreviewCell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed(m_path);
    QWidget::mousePressEvent(event);
}

void PreviewCell::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked(m_path);
    // The base handler calls mousePressEvent(), so a left double click emits pressed once more
    // after doubleClicked.
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace dorvalink::workspace
