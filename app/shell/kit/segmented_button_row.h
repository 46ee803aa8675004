#pragma once

#include <QColor>
#include <QList>
#include <QPushButton>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace dorvalink::shell {

struct SegmentedButtonStyle {
    QSize minimumSize{0, 0};
    QColor selectedBackground{0x41, 0x41, 0x41};
    std::optional<QColor> border; // none: the theme's divider colour
    int leftRadius = 4;
    int rightRadius = 4;
};

// A row of adjacent segments; the row keeps no state: pressing a segment reports its index and the caller
// passes the new selected flags.
class SegmentedButtonRow : public QWidget {
    Q_OBJECT
public:
    SegmentedButtonRow(const QStringList& labels, const QList<bool>& selected, std::function<void(int)> onPressed,
                       const SegmentedButtonStyle& style = {}, QWidget* parent = nullptr);

    void setSelected(const QList<bool>& selected);
    QPushButton* segment(int index) const { return m_segments.value(index); }
    int segmentCount() const { return static_cast<int>(m_segments.size()); }
    // The style sheet of one segment, exposed so corner rounding is checked without pixels.
    QString segmentStyleSheet(int index) const;

private:
    QList<QPushButton*> m_segments;
    QList<bool> m_selected;
    SegmentedButtonStyle m_style;
};

} // namespace dorvalink::shell
