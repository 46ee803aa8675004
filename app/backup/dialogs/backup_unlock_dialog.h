#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace dorvalink::backup {

// Asks for the password of an encrypted backup being opened, showing the previous attempt's error under the
// field; gives the text typed (never empty), or none when cancelled. The length rule is the reader's.
QCoro::Task<std::optional<QString>> showBackupUnlockDialog(QWidget* parent, QString previousError);

} // namespace dorvalink::backup
