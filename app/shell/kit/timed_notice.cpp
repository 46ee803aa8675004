/*
 * A notice is a label made as a direct child of the anchor's window and deleted by a timer. Its
 * object name is the only record of it, and the next call finds the old one by that name.
 */
#include "shell/kit/timed_notice.h"

#include "shell/kit/text_size.h"

#include <QLabel>
#include <QTimer>

namespace dorvalink::shell {

namespace {

constexpr int kBottomMargin = 32;
constexpr int kMaximumWidth = 520;
const auto kNoticeKey = QStringLiteral("timed-notice");

} // namespace

void showTimedNotice(QWidget* anchor, const QString& text, std::chrono::milliseconds duration)
{
    if (!anchor)
        return;
    QWidget* window = anchor->window();
    // Deleting at once also drops the old notice's timer, since the notice is that timer's context
    // object.
    delete window->findChild<QLabel*>(kNoticeKey, Qt::FindDirectChildrenOnly);
    auto* notice = new QLabel(text, window);
    notice->setObjectName(kNoticeKey);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    notice->setMaximumWidth(kMaximumWidth);
    setTextSize(notice, 13);
    notice->setStyleSheet(QStringLiteral("QLabel{background:palette(tool-tip-base);color:palette(tool-tip-text);"
                                         "border-radius:8px;padding:10px 16px}"));
    // The position needs the final size, so text, font and padding are set earlier. In an 800 by
    // 600 window a 300 by 40 notice lands at x 250, y 528.
    notice->adjustSize();
    notice->move((window->width() - notice->width()) / 2, window->height() - notice->height() - kBottomMargin);
    notice->show();
    notice->raise();
    QTimer::singleShot(duration, notice, &QObject::deleteLater);
}

} // namespace dorvalink::shell
