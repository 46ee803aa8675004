#pragma once

// A backup file as a whole: writing a bundle into one, and opening one with every check in its order.

#include "backup/backup_kdf_params.h"
#include "backup/random_bytes.h"
#include "data/workspace_bundle.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace dorvalink::backup {

struct OpenedBackup {
    data::WorkspaceBundle bundle;
    bool encrypted = false;
    QString createdByVersion; // as the manifest says, trimmed
    QString sourcePlatform;   // as the manifest says, trimmed
};

struct BackupWriting {
    BackupKdfParams kdf;
    RandomBytesSource random;
    QDateTime createdAt;
};

// The file bytes for `bundle`: refusals first (a full backup needs a password; a password needs 12 code
// points), then the normalised copy is validated and written as workspace.json, manifest.json and the
// ZIP, wrapped in the container when a password is given. Raises FormatError with the user message.
QCoro::Task<QByteArray> encodeWorkspaceBackup(data::WorkspaceBundle bundle, QString appVersionText,
                                              std::optional<QString> password, BackupWriting writing);

// Opens file bytes: size, container, archive, manifest, digest, workspace, validation, counts. The first
// failing check raises; an encrypted file without a password fails as a wrong password does.
QCoro::Task<OpenedBackup> openWorkspaceBackup(QByteArray file, std::optional<QString> password);

} // namespace dorvalink::backup
