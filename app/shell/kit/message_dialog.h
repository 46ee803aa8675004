#pragma once

// The app's plain message: an information icon, the text (selectable, so it can be copied) and OK. Any
// screen shows it over `parent`'s window; the caller translates the text.

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace dorvalink::shell {

// Done when the message has been closed.
QCoro::Task<void> showMessageDialog(QWidget* parent, QString text);

} // namespace dorvalink::shell
