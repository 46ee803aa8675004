#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace dorvalink::backup {

// Asks for a new backup password twice; gives it as typed (untrimmed), or none when cancelled. A click
// outside does not close it.
QCoro::Task<std::optional<QString>> showBackupPasswordDialog(QWidget* parent, QString title);

} // namespace dorvalink::backup
