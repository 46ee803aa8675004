/*
 * Lets the user pick a colour with a hue and saturation wheel, a brightness slider and a row of
 * swatches. The dialog's m_color is the single source: every control reports to
 * ColorWheelDialog::setColor, which stores the colour and calls refresh to bring all controls into
 * line with it. The wheel and the swatches therefore never change the colour themselves. The
 * colour leaves the dialog as an RGB number, and only when the confirm button is clicked.
 */
#include "workspace/recipes/color_wheel_dialog.h"

#include "localization/app_localizations.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/text_size.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace dorvalink::workspace {

namespace {

// Much finer than the 255 steps of a colour channel, one of which spans about 39 slider positions,
// so the slider can come close to any brightness.
constexpr int kBrightnessSteps = 10000;
constexpr int kDialogColumnWidth = 250;

QColor opaque(int rgb)
{
    // Drops whatever lies above the low 24 bits and sets full alpha: 0x123456 becomes 0xFF123456.
    return QColor::fromRgb(QRgb(0xFF000000u | unsigned(rgb & 0xFFFFFF)));
}

// A plain filled square with a thin grey border, showing the current colour.
class ColorPreview : public QWidget {
public:
    explicit ColorPreview(QWidget* parent) : QWidget(parent) { setFixedSize(30, 30); }
    void setRgb(int rgb)
    {
        if (rgb != m_rgb) {
            m_rgb = rgb;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1));
        painter.setBrush(opaque(m_rgb));
        // The one pixel wide pen is centred on its path, so half a pixel of inset keeps the border
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }

private:
    // Lies outside 0 to 0xFFFFFF, so the first real colour counts as a change.
    int m_rgb = -1;
};

} // namespace

// Builds the wheel from layers whose order matters: the full hues, white fading out towards the
// rim for saturation, black for brightness, and last the handle, which therefore stays bright on a
// dark wheel.
void paintColorWheel(QPainter& painter, const QRectF& area, const HsvColor& color)
{
    const QPointF centre = area.center();
    const double radius = std::min(area.width(), area.height()) / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Qt's sweep runs counter-clockwise; the wheel's hue runs clockwise on screen, so the stops go backwards.
    QConicalGradient hues(centre, 0);
    // Thirteen stops, 30° apart. Step 3 sits a quarter turn counter-clockwise, at the top, and
    // gets hue 270; steps 0 and 12 both get hue 0, so the ring closes without a seam.
    for (int step = 0; step <= 12; ++step)
        hues.setColorAt(step / 12.0, opaque(rgbFromHsv({1.0, double((360 - 30 * step) % 360), 1.0, 1.0})));
    painter.setBrush(hues);
    painter.drawEllipse(centre, radius, radius);

    QRadialGradient whiteness(centre, radius);
    whiteness.setColorAt(0, QColor(255, 255, 255, 255));
    whiteness.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(whiteness);
    painter.drawEllipse(centre, radius, radius);

    // Black at partial opacity dims what lies below by the brightness: a value of 0.6 gives alpha
    // 102, which leaves 60 % of each channel.
    if (color.value < 1) {
        painter.setBrush(QColor(0, 0, 0, int(std::lround((1 - color.value) * 255))));
        painter.drawEllipse(centre, radius, radius);
    }

    // The handle's position is computed for a square of side 2 × radius, and the last term centres
    // that square in the area. In 300×200 the radius is 100 and the shift is 50 to the right.
    const QPointF handle = area.topLeft() + colorWheelHandlePosition(color, 2 * radius)
                           + QPointF((area.width() - 2 * radius) / 2, (area.height() - 2 * radius) / 2);
    painter.setBrush(Qt::white);
    painter.drawEllipse(handle, 7, 7);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, int(0.87 * 255)), 1.5));
    painter.drawEllipse(handle, 7, 7);
    painter.restore();
}

ColorWheel::ColorWheel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recipe-color-wheel"));
    setFixedSize(int(kColorWheelSide), int(kColorWheelSide));
    setCursor(Qt::CrossCursor);
}

// Emits nothing, so the dialog can pass a picked colour back here without starting a loop.
void ColorWheel::setColor(const HsvColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize ColorWheel::sizeHint() const
{
    return {int(kColorWheelSide), int(kColorWheelSide)};
}

void ColorWheel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintColorWheel(painter, QRectF(0, 0, kColorWheelSide, kColorWheelSide), m_color);
}

void ColorWheel::mousePressEvent(QMouseEvent* event)
{
    // Only announces the new colour; m_color changes when the owner answers with setColor.
    if (event->button() == Qt::LeftButton)
        Q_EMIT picked(withHueSaturationAt(m_color, event->position()));
}

void ColorWheel::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button of its own, so the held buttons are tested. Dragging with another
    // button picks nothing.
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT picked(withHueSaturationAt(m_color, event->position()));
}

ColorSwatch::ColorSwatch(int rgb, QWidget* parent) : QAbstractButton(parent), m_rgb(rgb)
{
    // The number is written in decimal, so red 0xFF0000 gives "watermark-color-16711680".
    setObjectName(QStringLiteral("watermark-color-") + QString::number(rgb));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    shell::appTooltip(this, hexColorText(rgb));
    setAccessibleName(hexColorText(rgb));
}

void ColorSwatch::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QColor ColorSwatch::checkColor() const
{
    // A dark check on light swatches and a white one on the others keeps the mark visible.
    return isLightSwatch(m_rgb) ? QColor(0, 0, 0, int(0.87 * 255)) : QColor(Qt::white);
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = m_selected ? 2 : 1;
    const QColor borderColor = m_selected ? palette().color(QPalette::Highlight) : shell::themeColorsOf(this).divider;
    painter.setPen(QPen(borderColor, border));
    painter.setBrush(opaque(m_rgb));
    // Half the pen's width, 1 when selected and 0.5 otherwise, so the thicker border grows inward
    // and is not cut off.
    const double inset = border / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);
    if (m_selected)
        shell::paintAppIcon(painter, QStringLiteral("check"), QRectF(6, 6, 16, 16), checkColor(), opaque(m_rgb));
}

ColorWheelDialog::ColorWheelDialog(int initialRgb, int lastWheelRgb, QWidget* parent) : QWidget(parent)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    setObjectName(QStringLiteral("recipe-color-dialog"));
    // Assigned directly because setColor would refresh widgets that do not exist yet; the refresh
    // at the end of the constructor shows this colour once all of them are made.
    m_color = hsvFromRgb(initialRgb);

    auto* title = new QLabel(texts.chooseColorTitle(), this);
    title->setObjectName(QStringLiteral("recipe-color-title"));
    shell::setTextStyle(title, shell::TextRole::titleLarge);

    m_wheel = new ColorWheel(this);
    m_wheel->setAccessibleName(texts.colorWheelDescription());
    connect(m_wheel, &ColorWheel::picked, this, &ColorWheelDialog::setColor);

    auto* brightnessLabel = new QLabel(texts.brightnessLabel(), this);
    shell::setTextSize(brightnessLabel, 13);
    m_brightness = new QSlider(Qt::Horizontal, this);
    m_brightness->setObjectName(QStringLiteral("recipe-color-brightness"));
    m_brightness->setAccessibleName(texts.brightnessLabel());
    m_brightness->setRange(0, kBrightnessSteps);
    // Takes the current colour and replaces only its value, so hue and saturation survive even
    // when the slider goes down to black. Position 2500 becomes 0.25.
    connect(m_brightness, &QSlider::valueChanged, this, [this](int position) {
        HsvColor next = m_color;
        next.value = double(position) / kBrightnessSteps;
        setColor(next);
    });
    auto* brightnessLine = new QHBoxLayout;
    brightnessLine->setSpacing(10);
    brightnessLine->addWidget(brightnessLabel);
    brightnessLine->addWidget(m_brightness, 1);

    m_preview = new ColorPreview(this);
    m_preview->setObjectName(QStringLiteral("recipe-color-preview"));
    m_hex = new QLabel(this);
    m_hex->setObjectName(QStringLiteral("recipe-color-hex"));
    m_hex->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shell::setTextSize(m_hex, 14, QFont::DemiBold);
    auto* colorLine = new QHBoxLayout;
    colorLine->setSpacing(10);
    colorLine->addWidget(m_preview);
    colorLine->addWidget(m_hex, 1);

    auto* swatchLine = new QHBoxLayout;
    swatchLine->setSpacing(0);
    const QList<int> swatchColors = colorWheelSwatches(lastWheelRgb);
    for (int i = 0; i < swatchColors.size(); ++i) {
        auto* swatch = new ColorSwatch(swatchColors[i], this);
        // Each connection keeps its own copy of the colour, so it does not depend on the list or
        // the loop index after the constructor returns.
        connect(swatch, &QAbstractButton::clicked, this, [this, rgb = swatchColors[i]] { setColor(hsvFromRgb(rgb)); });
        m_swatches.append(swatch);
        // Stretch goes between neighbours only, which puts the first and last swatch flush with
        // the column's edges.
        if (i > 0)
            swatchLine->addStretch(1);
        swatchLine->addWidget(swatch);
    }

    auto* columnBox = new QWidget(this);
    columnBox->setFixedWidth(kDialogColumnWidth);
    auto* column = new QVBoxLayout(columnBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_wheel, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addLayout(brightnessLine);
    column->addSpacing(8);
    column->addLayout(colorLine);
    column->addSpacing(20);
    column->addLayout(swatchLine);

    QPushButton* cancel = shell::makeAppButton(texts.cancelButton(), shell::AppButtonVariant::text,
                                               QStringLiteral("recipe-color-cancel"), this);
    // Closes without handing over a colour, whatever has been picked so far.
    connect(cancel, &QPushButton::clicked, this, [this] { shell::closeDialog(this); });
    QPushButton* confirm = shell::makeAppButton(texts.selectButton(), shell::AppButtonVariant::filled,
                                                QStringLiteral("recipe-color-confirm"), this);
    // The colour is read at the moment of the click, so it is the one the preview and the hex text
    // show.
    connect(confirm, &QPushButton::clicked, this, [this] { shell::closeDialogWith(this, currentRgb()); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(columnBox);
    layout->addLayout(buttons);
    refresh();
}

// The shared entry for wheel, slider and swatches. An equal colour stops here, which spares a
// refresh for each mouse move that changes nothing.
void ColorWheelDialog::setColor(const HsvColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    refresh();
}

void ColorWheelDialog::refresh()
{
    m_wheel->setColor(m_color);
    {
        // Without the blocker, setValue would report back through valueChanged and overwrite
        // m_color with the rounded position: a value of 200/255 would come back as 0.7843. The
        // block ends with this scope, so the user's own moves are still heard.
        const QSignalBlocker quiet(m_brightness);
        m_brightness->setValue(int(std::lround(m_color.value * kBrightnessSteps)));
    }
    const int rgb = currentRgb();
    // The cast is valid because the constructor always creates m_preview as a ColorPreview.
    static_cast<ColorPreview*>(m_preview)->setRgb(rgb);
    m_hex->setText(hexColorText(rgb));
    // Swatches are matched by RGB number, not by the one clicked, so a colour reached on the wheel
    // marks its swatch too, and a colour without a swatch leaves none marked.
    for (ColorSwatch* swatch : m_swatches)
        swatch->setSelected(swatch->rgb() == rgb);
}

QCoro::Task<std::optional<int>> showColorWheelDialog(QWidget* parent, int initialRgb, int lastWheelRgb)
{
    // Both colours are captured by value, so the builder does not depend on this coroutine's
    // parameters whenever it runs.
    shell::AppDialogBuilder builder = [initialRgb, lastWheelRgb](shell::AppDialogRoute&) {
        return new ColorWheelDialog(initialRgb, lastWheelRgb);
    };
    QCoro::Task<std::optional<int>> asking = shell::showAppDialog<int>(parent, std::move(builder), true);
    // Empty when the dialog ended without a colour, so callers have to tell that apart from black,
    // which is 0.
    const std::optional<int> chosen = co_await std::move(asking);
    co_return chosen;
}

} // namespace dorvalink::workspace
