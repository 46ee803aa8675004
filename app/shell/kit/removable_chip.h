#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QToolButton;

namespace dorvalink::shell {

// A chip with a small remove button over its right end. The button shows and takes the pointer only while
// the pointer is over the chip or the button has the keyboard focus; it stays reachable by Tab.
class RemovableChip : public QWidget {
    Q_OBJECT
public:
    RemovableChip(QWidget* child, std::function<void()> onRemove, const QString& removeTooltip,
                  QWidget* parent = nullptr);

    QToolButton* removeButton() const { return m_remove; }
    bool isRemoveButtonShown() const { return m_hovered || m_focused; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshRemoveButton();

    QToolButton* m_remove;
    QGraphicsOpacityEffect* m_opacity;
    bool m_hovered = false;
    bool m_focused = false;
};

} // namespace dorvalink::shell
