#pragma once

// A button of the bottom bar: an icon (or a spinning ring) and a one-line label, drawn by the button itself
// so that its colours, its disabled look and the cut of a long label are ours. The flat look is the
// folder button (a label in the theme's primary colour, cut with "…" at the button's width); the accent
// look is the export button (filled amber with dark text, never narrower than its whole label).

#include <QAbstractButton>
#include <QString>

namespace dorvalink::shell {
class AppIcon;
class ProgressRing;
}

namespace dorvalink::workspace {

class BarButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { flat, accent };

    BarButton(Look look, const QString& automationKey, int iconSide, QSize minimumSide, QWidget* parent = nullptr);

    // Shows the icon of this name, or the spinning ring (sized apart from the icon) in its place.
    void setIconName(const QString& identifier);
    void showSpinner(int side);
    // The label and where a label too long for the button loses its letters (a path keeps its ends).
    void setLabel(const QString& label, Qt::TextElideMode elide = Qt::ElideRight);
    // A disabled button that reports work in progress keeps its label readable and its icon in the accent
    // colour; only an idle disabled button is all grey.
    void setReportsProgress(bool reports);
    const QString& label() const { return m_label; }
    // The label as drawn at the current width (cut with "…" when it does not fit).
    QString shownLabel() const;
    bool isSpinnerShown() const;
    QString iconName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect labelArea() const;
    int padding() const;
    QColor contentColor() const;
    QColor iconColor() const;
    void placeIcon();
    void recolour();

    Look m_look;
    int m_iconSide;
    QSize m_minimumSide;
    QString m_label;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    bool m_reportsProgress = false;
    shell::AppIcon* m_icon = nullptr;
    shell::ProgressRing* m_spinner = nullptr;
    bool m_hovered = false;
};

} // namespace dorvalink::workspace
