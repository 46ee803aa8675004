/*
 * Keeps a slider and a number field showing one value, and reports changes through the row's
 * hooks. Dragging, arrow keys and typed text each end in onChanged, while setValue brings a value
 * in from the state without reporting it. The slider works in whole positions from 0 to kSteps,
 * which sliderPosition and valueAt convert to and from the setting's range. Press and release
 * signals become beginDrag and endDrag, and the m_dragging flag pairs each reported start with one
 * end, even if the slider loses focus or the row is destroyed during the drag.
 */
#include "workspace/recipes/setting_slider_row.h"

#include "shell/kit/text_size.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QValidator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace dorvalink::workspace {

namespace {

constexpr int kRowMinimumHeight = 34;
constexpr int kFieldWidth = 60;

// Keeps only the characters a number may hold, whether typed, pasted or committed by an input method.
class SliderFieldFilter : public QValidator {
public:
    using QValidator::QValidator;

    // The cursor is placed by filtering the text before it: for "1a2" with the cursor at 3, the
    // text becomes "12" and the cursor 2. The state is Acceptable even for an empty or partial
    // number, because QLineEdit holds back returnPressed otherwise; commitTypedValue does the real
    // parsing.
    State validate(QString& input, int& position) const override
    {
        const QString before = input.left(position);
        const QString kept = keepSliderFieldCharacters(input);
        if (kept != input) {
            position = int(keepSliderFieldCharacters(before).size());
            input = kept;
        }
        return Acceptable;
    }
};

int labelColumnWidth(const QLabel* label)
{
    // Labels starting with X or Y get a column of at least 70, others 46, so short labels line up
    // across rows. A text 51.3 wide needs 52 + 4 = 56, which widens an ordinary column but not an
    // X or Y one.
    const int minimum = label->text().startsWith(QLatin1Char('X')) || label->text().startsWith(QLatin1Char('Y')) ? 70 : 46;
    const int laidOut = int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text()))) + 4;
    return std::max(laidOut, minimum);
}

} // namespace

SettingSlider::SettingSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, kSteps);
    setPageStep(kSteps / 20);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 2px; background: palette(mid); }"
        "QSlider::sub-page:horizontal { height: 2px; background: palette(highlight); }"
        "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -5px 0; border-radius: 6px;"
        " background: palette(highlight); }"));
}

void SettingSlider::wheelEvent(QWheelEvent* event)
{
    // The panel around scrolls; the value never changes under a passing wheel.
    event->ignore();
}

// Replaces QSlider's own key handling, whose single step would be 1/100000 of the range. The
// slider does not move here; the row works out the step in shown units. Other keys are passed on
// to the parent.
void SettingSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        Q_EMIT stepRequested(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Up:
        Q_EMIT stepRequested(+1);
        return;
    default:
        event->ignore();
    }
}

void SettingSlider::focusOutEvent(QFocusEvent* event)
{
    releaseHeldPress();
    QSlider::focusOutEvent(event);
}

void SettingSlider::hideEvent(QHideEvent* event)
{
    releaseHeldPress();
    QSlider::hideEvent(event);
}

void SettingSlider::changeEvent(QEvent* event)
{
    // This event comes when the window gains activation as well as when it loses it, and only the
    // loss ends a drag.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        releaseHeldPress();
    QSlider::changeEvent(event);
}

void SettingSlider::releaseHeldPress()
{
    // Ends the drag as a release would (sliderReleased follows).
    if (isSliderDown())
        setSliderDown(false);
}

SettingSliderRow::SettingSliderRow(SettingSliderRowSpec spec, SettingSliderRowHooks hooks, double value, QWidget* parent)
    : QWidget(parent), m_spec(std::move(spec)), m_hooks(std::move(hooks)), m_value(value)
{
    if (!m_spec.automationKey.isEmpty())
        setObjectName(m_spec.automationKey);
    setMinimumHeight(kRowMinimumHeight);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("setting-slider-label"));
    shell::setTextSize(m_label, 13);

    m_slider = new SettingSlider(this);
    m_slider->setObjectName(QStringLiteral("setting-slider"));
    {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(sliderPosition(value));
    }
    connect(m_slider, &QSlider::valueChanged, this, &SettingSliderRow::onSliderMoved);
    connect(m_slider, &QSlider::sliderPressed, this, &SettingSliderRow::beginDrag);
    connect(m_slider, &QSlider::sliderReleased, this, &SettingSliderRow::endDrag);
    connect(m_slider, &SettingSlider::stepRequested, this, [this](int direction) {
        // One shown unit is 1 / displayScale in value terms: with a scale of 100, an arrow key
        // turns 0.35 into 0.36. At an end of the range the clamp leaves the value unchanged and
        // nothing is reported. m_value is not set here; the new value is shown when setValue
        // brings it back.
        const double step = direction / m_spec.range.displayScale;
        const double next = std::clamp(m_value + step, m_spec.range.minimum, m_spec.range.maximum);
        if (next != m_value && m_hooks.onChanged)
            m_hooks.onChanged(next);
    });

    auto* fieldBox = new QWidget(this);
    fieldBox->setObjectName(QStringLiteral("setting-slider-field-box"));
    fieldBox->setFixedWidth(kFieldWidth);
    fieldBox->setAttribute(Qt::WA_StyledBackground);
    fieldBox->setStyleSheet(QStringLiteral("#setting-slider-field-box { border: 1px solid palette(mid); border-radius: 4px; }"
                                           "#setting-slider-field-box QLineEdit { border: none; background: transparent; }"));
    m_field = new QLineEdit(fieldBox);
    m_field->setObjectName(QStringLiteral("setting-slider-field"));
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setValidator(new SliderFieldFilter(m_field));
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
    m_field->setText(formatSliderValue(value, m_spec.range.displayScale));
    shell::setTextSize(m_field, 13);
    // The filter lets the row see the field lose focus, which commits the text just as Return
    // does.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &SettingSliderRow::commitTypedValue);
    auto* unit = new QLabel(m_spec.unit, fieldBox);
    unit->setObjectName(QStringLiteral("setting-slider-unit"));
    shell::setTextSize(unit, 13);
    auto* fieldLayout = new QHBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(2, 0, 6, 0);
    fieldLayout->setSpacing(1);
    fieldLayout->addWidget(m_field, 1);
    fieldLayout->addWidget(unit);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_label);
    row->addWidget(m_slider, 1);
    row->addWidget(fieldBox);
    // Comes last because it writes to the label, slider and field, and measures the label in the
    // text size set above.
    setLabel(m_spec.label);
}

void SettingSliderRow::setLabel(const QString& label)
{
    m_spec.label = label;
    m_label->setText(label);
    m_label->setFixedWidth(labelColumnWidth(m_label));
    m_slider->setAccessibleName(label);
    m_field->setAccessibleName(label);
}

// The filter is removed first, so a focus loss from here on commits nothing. endDrag does nothing
// unless a drag is still open.
SettingSliderRow::~SettingSliderRow()
{
    // A row that goes in the middle of a drag still ends it, so the history never stays suspended.
    m_field->removeEventFilter(this);
    endDrag();
}

void SettingSliderRow::setValue(double value)
{
    m_value = value;
    {
        // Without the blocker, onSliderMoved would report the value rounded to a slider position:
        // in a range of 0 to 1, 0.333333 would come back as 0.33333.
        const QSignalBlocker quiet(m_slider);
        const int position = sliderPosition(value);
        if (m_slider->value() != position)
            m_slider->setValue(position);
    }
    // A focused field may hold half-typed text, which a state update must not overwrite.
    if (!m_field->hasFocus())
        showInField(value);
}

void SettingSliderRow::commitTypedValue()
{
    const std::optional<double> typed = parseTypedSliderValue(m_field->text(), m_spec.range);
    if (!typed) {
        showInField(m_value);
        return;
    }
    // The hook runs outside code that may delete this row, so the row is checked before the field
    // is touched again.
    const QPointer<SettingSliderRow> self(this);
    if (m_hooks.onChanged)
        m_hooks.onChanged(*typed);
    if (self)
        showInField(*typed);
}

bool SettingSliderRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::FocusOut)
        commitTypedValue();
    return QWidget::eventFilter(watched, event);
}

void SettingSliderRow::onSliderMoved(int position)
{
    const double value = valueAt(position);
    // Stored before the hook runs, so code called from it already reads the new value.
    m_value = value;
    if (!m_field->hasFocus())
        showInField(value);
    if (m_hooks.onChanged)
        m_hooks.onChanged(value);
}

void SettingSliderRow::beginDrag()
{
    if (m_dragging)
        return;
    m_dragging = true;
    if (m_hooks.onDragStart)
        m_hooks.onDragStart();
}

void SettingSliderRow::endDrag()
{
    if (!m_dragging)
        return;
    // Cleared before the hook runs, so a second release arriving during it finds no open drag and
    // is ignored.
    m_dragging = false;
    if (m_hooks.onDragEnd)
        m_hooks.onDragEnd();
}

void SettingSliderRow::showInField(double value)
{
    const QString text = formatSliderValue(value, m_spec.range.displayScale);
    // Setting the same text again would still move the cursor and drop the selection.
    if (m_field->text() != text)
        m_field->setText(text);
}

// Maps the range onto 0 to kSteps: from -180 to 180, a value of 90 is 270 / 360 = 0.75, so
// position 75000, and valueAt turns that back into 90. An empty range gives 0 instead of dividing
// by zero, and values outside the range stop at the nearer end.
int SettingSliderRow::sliderPosition(double value) const
{
    const double span = m_spec.range.maximum - m_spec.range.minimum;
    if (span <= 0)
        return 0;
    const double fraction = std::clamp((value - m_spec.range.minimum) / span, 0.0, 1.0);
    return int(std::lround(fraction * SettingSlider::kSteps));
}

double SettingSliderRow::valueAt(int position) const
{
    const double fraction = double(position) / SettingSlider::kSteps;
    return m_spec.range.minimum + fraction * (m_spec.range.maximum - m_spec.range.minimum);
}

} // namespace dorvalink::workspace
