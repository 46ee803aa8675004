// `./dev release-docs`: the document checks from the command line, on files written by the test.
#include "release/release_documents_fixture.h"
#include "support/temp_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

TEST(ReleaseDocsTool, PrintsTheStatusOrTheFailedCheck)
{
    TempDir dir;
    const QByteArray manifest = dumpJsonUtf8(manifestJson());
    const QString pointerPath = dir.writeFile(QStringLiteral("stable.json"), dumpJsonUtf8(pointerJson(manifest)));
    const QString manifestPath = dir.writeFile(QStringLiteral("manifest.json"), manifest);
    QByteArray changed = manifest;
    changed.replace("Stability", "Stabilities");
    const QString changedPath = dir.writeFile(QStringLiteral("changed.json"), changed);
    const QString emptyPointer = dir.writeFile(QStringLiteral("empty.json"), dumpJsonUtf8(pointerJson({}, false)));

    const struct {
        QStringList arguments;
        int exitCode;
        const char* output;
    } cases[] = {
        {{pointerPath, manifestPath, QStringLiteral("--arch"), QStringLiteral("x64")}, 0, "UpdateStatus.unsupportedWindows\n"},
        {{pointerPath, manifestPath}, 0, "UpdateStatus.architectureUnknown\n"},
        {{emptyPointer, manifestPath}, 0, "UpdateStatus.pending\n"},
        {{pointerPath, changedPath, QStringLiteral("--arch"), QStringLiteral("arm64")},
         1,
         "ReleaseMetadataException: manifest: raw-byte SHA-256 mismatch\n"},
        {{pointerPath, manifestPath, QStringLiteral("--arch"), QStringLiteral("ia64")}, 2, ""},
        {{pointerPath, dir.filePath(QStringLiteral("missing.json"))}, 2, ""},
    };
    for (const auto& c : cases) {
        QProcess tool;
        tool.start(QStringLiteral(DORVALINK_RELEASE_DOCS_TOOL), c.arguments);
        ASSERT_TRUE(tool.waitForFinished(60'000));
        EXPECT_EQ(tool.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(tool.readAllStandardOutput().toStdString(), c.output) << c.arguments.join(' ').toStdString();
    }
}
