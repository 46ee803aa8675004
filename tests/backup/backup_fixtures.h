#pragma once

// Fixtures for the backup tests, all made by code: bundles, a fast and reproducible backup service,
// hand-built ZIP archives (any declared size, CRC, mode or name) and containers sealed with any header.

#include "backup/backup_kdf_params.h"
#include "backup/workspace_backup_service.h"
#include "common/errors.h"
#include "common/json.h"
#include "data/workspace_bundle.h"
#include "support/qt_printers.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace dorvalink::data {
// Failure messages show bundles as JSON, in their own order, font paths included.
void PrintTo(const WorkspaceBundle& bundle, std::ostream* out);
} // namespace dorvalink::data

namespace dorvalink::backup::test {

inline constexpr BackupKdfParams kFastKdf{8192, 1, 1};
inline const QString kPassword = QStringLiteral("correct horse battery");

// Ids "id-1", "id-2", … and random bytes 0, 1, 2, … in every call, so runs repeat exactly.
UuidGenerator countingIds();
RandomBytesSource countingRandomBytes();
WorkspaceBackupService fastService();

data::WatermarkContact contact(const QString& id, const QString& name, const QString& email = {});
data::WatermarkPreset preset(const QString& id, const QString& name, double fontSize = 40);

// Contacts c1..c3, groups g-team (top level, child g-design, member c1) and g-design (members c3, c2), two
// recipes (one with a font path), a task of c2, c1 and last settings with a font path.
data::WorkspaceBundle sampleBundle();

// The message of the FormatError the call raises, or a text naming what happened instead.
template <typename F>
QString formatErrorOf(F&& action)
{
    try {
        action();
    } catch (const FormatError& error) {
        return error.message();
    } catch (const AppError& error) {
        return QStringLiteral("<%1: %2>").arg(QString::fromUtf8(typeid(error).name()), error.message());
    }
    return QStringLiteral("<no error>");
}

// Opens `file` with the app's reader and gives the FormatError message or "<no error>". The task form lets
// many openings run their key derivations side by side.
QCoro::Task<QString> openingErrorTask(QByteArray file, std::optional<QString> password);
QString openingError(const QByteArray& file, const std::optional<QString>& password = std::nullopt);

struct ZipFixtureEntry {
    ZipFixtureEntry(QByteArray entryName, QByteArray entryContent)
        : name(std::move(entryName)), content(std::move(entryContent))
    {
    }
    // The same entry with another declared size.
    ZipFixtureEntry declaring(quint32 size) const
    {
        ZipFixtureEntry changed = *this;
        changed.declaredSize = size;
        return changed;
    }

    QByteArray name;
    QByteArray content;
    bool deflate = true;
    std::optional<quint32> declaredSize; // default: the content's size
    std::optional<quint32> declaredCrc;  // default: the content's CRC
    std::optional<QByteArray> storedData; // default: the content, deflated or stored
    quint32 unixMode = 0100644;
};
QByteArray buildZip(const QList<ZipFixtureEntry>& entries);
QByteArray rawDeflate(const QByteArray& bytes);

// workspace.json of `bundle` as the app writes it, and a manifest that matches it.
QByteArray workspaceJsonOf(const data::WorkspaceBundle& bundle);
Json manifestFor(const QByteArray& workspace, const data::WorkspaceBundle& bundle);
QByteArray archiveOf(const Json& manifest, const QByteArray& workspace);

// The container header as the writer makes it, and a container sealed under any header bytes.
Json containerHeader(const BackupKdfParams& kdf = kFastKdf, const QByteArray& salt = QByteArray(16, 's'),
                     const QByteArray& nonce = QByteArray(24, 'n'));
QByteArray sealContainer(const QByteArray& zip, const QByteArray& header, const QString& password = kPassword,
                         const BackupKdfParams& kdf = kFastKdf, const QByteArray& salt = QByteArray(16, 's'),
                         const QByteArray& nonce = QByteArray(24, 'n'));

} // namespace dorvalink::backup::test
