#pragma once

// The screen's yes-or-no question: a title, a message and the buttons "취소" and "확인". True only when the
// user confirmed; cancelling, dismissing or losing the parent gives false.

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace dorvalink::workspace {

// `title` and `message` arrive in the UI language.
QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString message);

} // namespace dorvalink::workspace
