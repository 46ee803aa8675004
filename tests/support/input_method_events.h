#pragma once

// Input-method events as a Korean engine sends them: a preedit that shows the syllable being composed, and
// the commit that ends the composition. (QTest::keyClicks cannot type Korean.)

#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>

namespace dorvalink::test {

inline void sendPreedit(QWidget* field, const QString& preedit)
{
    QInputMethodEvent event(preedit, {});
    QApplication::sendEvent(field, &event);
}

inline void sendCommit(QWidget* field, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

} // namespace dorvalink::test
