#pragma once

// One cell of the preview grid: the page picture on a white page (or a spinner, or the failure's text) and
// the file's name below it. It draws what it is given; the grid gives it the state's result for its path.

#include "engine/run/preview_stamp.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace dorvalink::shell {
class ProgressRing;
}

namespace dorvalink::workspace {

class PreviewCell : public QWidget {
    Q_OBJECT
public:
    explicit PreviewCell(QWidget* parent = nullptr);

    // The cell's source, its name, whether it is the selected one, what it shows and the failure's text
    // as the user reads it.
    void display(const QString& path, const QString& name, bool selected,
              const std::optional<engine::PreviewResult>& result, const QString& failureText);
    const QString& path() const { return m_path; }
    // Lets go of the picture while the cell waits, hidden, to be used again.
    void releasePicture();
    bool isSpinning() const;

Q_SIGNALS:
    void pressed(const QString& path);
    void doubleClicked(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRectF pictureArea() const;
    QRectF pageRect() const;
    void placeSpinner();
    void paintPage(QPainter& painter);
    void paintFailure(QPainter& painter);

    QString m_path;
    QString m_name;
    bool m_selected = false;
    std::optional<engine::PreviewResult> m_result;
    QString m_failureText;
    shell::ProgressRing* m_spinner;
    // The picture scaled to the page on screen, made again only when either changes.
    std::shared_ptr<const QImage> m_scaledFrom;
    QPixmap m_scaled;
};

} // namespace dorvalink::workspace
