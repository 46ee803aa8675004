// Runs the release check's document checks on a stable-channel pointer and a manifest read from files,
// as a Windows installation of this build would after downloading them, and prints the status it ends
// with ("UpdateStatus.unsupportedWindows") or the check that failed ("ReleaseMetadataException: …").
//
//   dorvalink_release_docs POINTER.json MANIFEST.json [--arch x64|arm64]
//
// Exit status: 0 with a status, 1 when a document fails its checks, 2 for unusable arguments or files.

#include "account/release/release_documents.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <optional>

using namespace dorvalink;
using namespace dorvalink::account;

namespace {

constexpr auto kUsage = "usage: dorvalink_release_docs POINTER.json MANIFEST.json [--arch x64|arm64]\n";

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return std::nullopt;
    }
    // One byte past the documents' limit is enough to see a document that is too long.
    return file.read(kReleaseJsonMaxBytes + 1);
}

UpdateStatus checkDocuments(const QByteArray& pointerBytes, const QByteArray& manifestBytes, std::optional<ReleaseArch> arch)
{
    const StableChannelPointer pointer = parseStableChannelPointer(pointerBytes);
    if (!pointer.release)
        return UpdateStatus::pending;
    InstalledAppInfo installed = loadInstalledAppInfo();
    installed.platform = InstalledPlatform::windows;
    installed.architecture = arch;
    return resolveArtifactStatus(installed, validateReleaseManifest(manifestBytes, pointer));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    std::optional<ReleaseArch> arch;
    const qsizetype archAt = arguments.indexOf(QStringLiteral("--arch"));
    if (archAt >= 0) {
        arch = archAt + 1 < arguments.size() ? releaseArchFromName(arguments[archAt + 1]) : std::nullopt;
        if (!arch) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        arguments.remove(archAt, 2);
    }
    if (arguments.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::optional<QByteArray> pointer = readWhole(arguments[0]);
    const std::optional<QByteArray> manifest = readWhole(arguments[1]);
    if (!pointer || !manifest)
        return 2;
    try {
        std::printf("%s\n", qPrintable(textForm(checkDocuments(*pointer, *manifest, arch))));
        return 0;
    } catch (const ReleaseMetadataException& error) {
        std::printf("%s\n", qPrintable(error.textForm()));
        return 1;
    }
}
