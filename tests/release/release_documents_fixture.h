#pragma once

// Release documents made in code: a manifest that passes every check for a version, and the pointer that
// names it with the SHA-256 of its exact bytes. Tests change one field at a time.

#include "account/release/release_documents.h"
#include "common/json.h"

#include <QCryptographicHash>

namespace dorvalink::test {

inline const account::PackageVersion kOfferedVersion{2, 4, 1, 37};

inline Json artifactJson(const QString& arch, const QString& fileName)
{
    Json signature = Json::object();
    signature["status"] = "Valid";
    signature["publisherSubject"] = "CN=Kestrow Line Ltd";
    signature["verifiedAt"] = "2026-11-02T08:15:00Z";
    Json artifact = Json::object();
    artifact["os"] = "windows";
    artifact["arch"] = arch.toStdString();
    artifact["minimumOs"] = "Windows 11";
    artifact["fileName"] = fileName.toStdString();
    artifact["sizeBytes"] = 48'213'504;
    artifact["sha256"] = std::string(64, 'a');
    artifact["url"] = account::releaseInstallerUrl(kOfferedVersion, *account::releaseArchFromName(arch), fileName).toStdString();
    artifact["signature"] = signature;
    return artifact;
}

inline Json manifestJson()
{
    Json notes = Json::object();
    notes["ko"] = "안정성 개선";
    notes["en"] = "Stability fixes.\n\tMore to come.";
    notes["zhCN"] = "";
    notes["zhTW"] = "";
    notes["ja"] = "";
    Json manifest = Json::object();
    manifest["schemaVersion"] = 1;
    manifest["product"] = "dorvalink";
    manifest["channel"] = "stable";
    manifest["packageVersion"] = account::formatPackageVersion(kOfferedVersion).toStdString();
    manifest["version"] = account::formatVersionCore(kOfferedVersion).toStdString();
    manifest["buildNumber"] = kOfferedVersion.build;
    manifest["publishedAt"] = "2026-11-02T09:00:00.250Z";
    manifest["sourceCommit"] = std::string(40, '0');
    manifest["releaseNotes"] = notes;
    manifest["artifacts"] = Json::array({artifactJson(QStringLiteral("x64"), QStringLiteral("dorvalink-setup-x64.exe")),
                                         artifactJson(QStringLiteral("arm64"), QStringLiteral("dorvalink-setup-arm64.exe"))});
    return manifest;
}

inline QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A pointer naming the offered version, with the hash of `manifestBytes`; `release` false publishes nothing.
inline Json pointerJson(const QByteArray& manifestBytes, bool release = true)
{
    Json pointer = Json::object();
    pointer["schemaVersion"] = 1;
    pointer["product"] = "dorvalink";
    pointer["channel"] = "stable";
    pointer["revision"] = 7;
    pointer["updatedAt"] = "2026-11-02T09:05:00Z";
    if (!release) {
        pointer["release"] = nullptr;
        return pointer;
    }
    Json entry = Json::object();
    entry["packageVersion"] = account::formatPackageVersion(kOfferedVersion).toStdString();
    entry["manifestUrl"] = account::releaseManifestUrl(kOfferedVersion).toStdString();
    entry["manifestSha256"] = sha256Hex(manifestBytes).toStdString();
    pointer["release"] = entry;
    return pointer;
}

} // namespace dorvalink::test
