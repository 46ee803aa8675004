#pragma once

#include "backup/import_preview.h"
#include "backup/workspace_backup_file.h"
#include "backup/workspace_merge.h"

#include <QCoro/QCoroTask>
#include <QMetaType>

#include <optional>

class QWidget;

namespace dorvalink::backup {

// The first line: kind · encrypted or not · the platform and version the file names.
QString importPreviewSourceLine(const OpenedBackup& opened);

// Shows what the backup holds and what it meets in the workspace; gives how to import it, or none when
// cancelled. Replace is offered only for a full backup; the two options only for a full backup's merge.
QCoro::Task<std::optional<ImportChoice>> showImportPreviewDialog(QWidget* parent, OpenedBackup opened,
                                                                 ImportPreview preview);

} // namespace dorvalink::backup

Q_DECLARE_METATYPE(dorvalink::backup::ImportChoice)
