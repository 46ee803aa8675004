/*
 * Builds a row of touching buttons that report presses by index and are styled from a list of
 * selected flags. A press only calls the callback; the look changes when the caller answers with
 * setSelected. That method stores the flags and then rebuilds each segment's style sheet, which
 * reads them back along with the theme colours of that moment.
 */
#include "shell/kit/segmented_button_row.h"

#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"

#include <QHBoxLayout>

namespace dorvalink::shell {

SegmentedButtonRow::SegmentedButtonRow(const QStringList& labels, const QList<bool>& selected,
                                       std::function<void(int)> onPressed, const SegmentedButtonStyle& style,
                                       QWidget* parent)
    : QWidget(parent), m_style(style)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new QPushButton(labels[i], this);
        segment->setObjectName(QStringLiteral("segment-%1").arg(i));
        segment->setMinimumSize(style.minimumSize);
        // Keeps Enter in a surrounding dialog from pressing a segment as an automatic default
        // button.
        segment->setAutoDefault(false);
        connect(segment, &QPushButton::clicked, this, [onPressed, i] {
            if (onPressed)
                onPressed(i);
        });
        row->addWidget(segment);
        m_segments.append(segment);
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Has to follow the loop: segmentStyleSheet finds the last segment by the final count, so
    // styling earlier would round the wrong corners.
    setSelected(selected);
}

QString SegmentedButtonRow::segmentStyleSheet(int index) const
{
    const bool first = index == 0;
    const bool last = index == m_segments.size() - 1;
    // A flag list shorter than the row leaves the remaining segments unselected.
    const bool selected = m_selected.value(index, false);
    // Only the outer corners are rounded. With three segments and radii of 4, the left/right pairs
    // are 4/0, 0/0 and 0/4; a lone segment is both first and last and gets 4/4.
    const int left = first ? m_style.leftRadius : 0;
    const int right = last ? m_style.rightRadius : 0;
    const ThemeColors theme = themeColorsOf(this);
    return QStringLiteral("QPushButton{border:1px solid %1;padding:0;"
                          "border-top-left-radius:%2px;border-bottom-left-radius:%2px;"
                          "border-top-right-radius:%3px;border-bottom-right-radius:%3px;"
                          "background:%4;color:%5}"
                          "QPushButton:focus{background:%6}")
        .arg(m_style.border.value_or(theme.divider).name())
        .arg(left)
        .arg(right)
        .arg(selected ? m_style.selectedBackground.name() : QStringLiteral("transparent"),
             selected ? amberAccent().name() : theme.onSurface.name(), theme.focus.name());
}

void SegmentedButtonRow::setSelected(const QList<bool>& selected)
{
    m_selected = selected;
    for (int i = 0; i < m_segments.size(); ++i) {
        m_segments[i]->setStyleSheet(segmentStyleSheet(i));
        m_segments[i]->setProperty("selected", m_selected.value(i, false));
    }
}

} // namespace dorvalink::shell
