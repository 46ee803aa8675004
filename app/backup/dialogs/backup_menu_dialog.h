#pragma once

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace dorvalink::backup {

enum class BackupMenuChoice {
    importBackup,
    shareBackup,
    fullBackup,
};

// The backup and restore menu: what backups are for and the three actions; none when closed (also by a
// click outside).
QCoro::Task<std::optional<BackupMenuChoice>> showBackupMenu(QWidget* parent);

} // namespace dorvalink::backup
