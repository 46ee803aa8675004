#pragma once

// The download server's two documents of the stable channel and their checks: the pointer, which names
// the current public release and the SHA-256 of its manifest, and the manifest, which describes the two
// Windows installers. Every broken rule raises ReleaseMetadataException with an English message.

#include "account/release/package_version.h"
#include "account/release/release_check_types.h"
#include "common/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <stdexcept>

namespace dorvalink::account {

// Each document is at most this long, also while it arrives.
inline constexpr qsizetype kReleaseJsonMaxBytes = 262'144;

class ReleaseMetadataException : public std::runtime_error {
public:
    explicit ReleaseMetadataException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }
    // "ReleaseMetadataException: " and the message.
    QString textForm() const { return QStringLiteral("ReleaseMetadataException: ") + m_message; }

private:
    QString m_message;
};

struct ReleasePointerEntry {
    PackageVersion packageVersion;
    QString manifestUrl;
    QString manifestSha256;
};

struct StableChannelPointer {
    // None: nothing published yet.
    std::optional<ReleasePointerEntry> release;
};

struct ReleaseArtifact {
    ReleaseArch arch = ReleaseArch::x64;
    QString fileName;
    qint64 sizeBytes = 0;
    QString sha256;
    QString url;
};

struct ReleaseManifest {
    PackageVersion packageVersion;
    std::map<ReleaseArch, ReleaseArtifact> artifacts;
};

// https://<release host>/ followed by the relative path.
QString releaseDownloadUrl(const QString& relativePath);
QString stableChannelPointerUrl();
QString releaseManifestUrl(const PackageVersion& version);
QString releaseInstallerUrl(const PackageVersion& version, ReleaseArch arch, const QString& fileName);

// The shared checks; each message starts with the label.
void requireValid(bool condition, const QString& message);
Json decodeReleaseJson(const QByteArray& bytes, const QString& label);
void requireExactFields(const Json& value, const QStringList& keys, const QString& label);
QDateTime parseUtcTimestamp(const Json& value, const QString& label);
QString requireSha256Hex(const Json& value, const QString& label);

StableChannelPointer parseStableChannelPointer(const QByteArray& bytes);
ReleaseManifest validateReleaseManifest(const QByteArray& bytes, const StableChannelPointer& pointer);
UpdateStatus resolveArtifactStatus(const InstalledAppInfo& installed, const ReleaseManifest& manifest);

} // namespace dorvalink::account
