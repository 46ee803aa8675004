#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace dorvalink::shell {

struct SectionPanelParts {
    QString title;
    QWidget* body = nullptr;
    QWidget* trailing = nullptr;
    QWidget* middle = nullptr; // takes the width between title and trailing when given
    QString leadingIcon;
    std::optional<QMargins> headerPadding;
};

// A titled panel: a 38-high header bar on the panel colour with a divider under it, the body below, and a
// divider on the right edge.
class SectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit SectionPanel(const SectionPanelParts& parts, QWidget* parent = nullptr);

    QWidget* header() const { return m_header; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_header;
    QLabel* m_title;
};

} // namespace dorvalink::shell
