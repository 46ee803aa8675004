// Files written by an independent implementation (Python's zipfile, argon2-cffi and PyNaCl) must open in
// the app, and the app's files must open there, at the real key-derivation cost.

#include "backup_fixtures.h"

#include "backup/workspace_backup_service.h"
#include "backup/workspace_bundle_json.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace dorvalink::backup::test {
namespace {

using data::WorkspaceBackupKind;
using data::WorkspaceBundle;
using dorvalink::test::runTask;
using dorvalink::test::TempDir;

// An absolute path keeps another Python on the PATH, such as a virtual environment without the
// needed modules, from being picked up.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Output and errors are kept apart so that the output can be compared byte for byte while the
// errors explain a failed run.
struct Outcome {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Problems are recorded with ADD_FAILURE, which lets the function go on and return an Outcome;
// gtest's fatal assertions work only in functions that return void.
Outcome runInterop(const QStringList& arguments)
{
    if (!QFile::exists(kPython))
        ADD_FAILURE() << "Debian's /usr/bin/python3 is missing: run ./dev setup";
    QProcess process;
    process.start(kPython, QStringList{QStringLiteral(DORVALINK_BACKUP_INTEROP)} + arguments);
    // The wait blocks for up to two minutes, since the script may derive a key at full cost. It
    // also gives false when the process could not start.
    if (!process.waitForFinished(120'000))
        ADD_FAILURE() << "the Python backup tool did not finish";
    Outcome outcome{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    // A missing module would otherwise look like an unreadable backup, so it gets its own message.
    if (outcome.errors.contains("ModuleNotFoundError"))
        ADD_FAILURE() << "python3-argon2 or python3-nacl is missing: run ./dev setup";
    return outcome;
}

// Text in several scripts, a group with members and a child, recipes and last settings.
WorkspaceBundle interopBundle()
{
    WorkspaceBundle bundle = sampleBundle();
    // The emoji lies outside the basic plane, a surrogate pair in QString and four bytes in UTF-8,
    // and the line break has to be escaped in JSON. Both test how the two sides encode text.
    bundle.library.contacts[1].watermarkText = QStringLiteral("대외비 · 社外秘 · 😀\n두 번째 줄");
    return bundle;
}

TEST(BackupInteropTest, TheAppsBackupsOpenInTheIndependentReader)
{
    const WorkspaceBackupService service; // the real cost: 64 MiB, 3 passes, 4 lanes
    // If the default cost were lowered, the test would no longer cover what users' files are
    // written with, so it stops here.
    ASSERT_EQ(service.kdfParams(), kStandardBackupKdf);
    const TempDir dir;

    const WorkspaceBundle full = interopBundle();
    const QByteArray fullFile = runTask(service.encodeWorkspaceBackup(full, QStringLiteral("1.0.2+100"), kPassword));
    // The reader is told which cost to expect, with memory in KiB: 64 MiB is 64 × 1024 = 65536,
    // followed by 3 passes and 4 lanes.
    const Outcome fullRead = runInterop({"read", dir.writeFile("full.wsbackup", fullFile), "--password", kPassword,
                                        "--expect-kdf", "65536,3,4"});
    EXPECT_EQ(fullRead.exitCode, 0) << fullRead.errors.toStdString();
    EXPECT_EQ(fullRead.output, workspaceJsonOf(full));

    WorkspaceBundle share = shareWorkspaceBundle(full.library, full.presets, {{"c2"}, {"g-design"}, {"p2"}});
    // No password means no encryption, so the reader below is called without one.
    const QByteArray shareFile = runTask(service.encodeWorkspaceBackup(share, QStringLiteral("1.0.2+100"), std::nullopt));
    const Outcome shareRead = runInterop({"read", dir.writeFile("share.wsbackup", shareFile)});
    EXPECT_EQ(shareRead.exitCode, 0) << shareRead.errors.toStdString();
    EXPECT_EQ(shareRead.output, workspaceJsonOf(share));

    // This reads the file written for the first check again, so the wrong password is the one
    // thing that differs.
    const Outcome wrongPassword = runInterop({"read", dir.filePath("full.wsbackup"), "--password", "not the password"});
    EXPECT_EQ(wrongPassword.exitCode, 1);
}

TEST(BackupInteropTest, IndependentlyWrittenBackupsOpenInTheApp)
{
    const TempDir dir;
    const WorkspaceBundle full = interopBundle();
    // The app supplies the workspace JSON and the script packs it, so this direction tests the
    // container and the encryption rather than a second JSON writer.
    const QString workspacePath = dir.writeFile("workspace.json", workspaceJsonOf(full));

    const QString fullPath = dir.filePath("full.wsbackup");
    const Outcome written = runInterop({"write", fullPath, "--workspace", workspacePath, "--password", kPassword});
    // Without a written file there is nothing to open, so a failed script ends the test with its
    // error text.
    ASSERT_EQ(written.exitCode, 0) << written.errors.toStdString();
    const OpenedBackup opened = runTask(openWorkspaceBackup(dorvalink::test::readWholeFile(fullPath), kPassword));
    EXPECT_TRUE(opened.encrypted);
    // The platform name comes from the script, which confirms that the opened file is not one of
    // the app's own.
    EXPECT_EQ(opened.sourcePlatform, "Python");
    EXPECT_EQ(dumpJsonUtf8(workspaceBundleToJson(opened.bundle)), workspaceJsonOf(full));
    // The text is also compared directly, because an error made in reading and undone in writing
    // would not show in the JSON.
    EXPECT_EQ(opened.bundle.library.contacts[1].watermarkText, full.library.contacts[1].watermarkText);

    // A share written without a password is a plain ZIP whose entries carry no file-type bits.
    WorkspaceBundle share = normalizeBundleForBackup(full);
    // The full bundle is turned into a share by hand, so the recipients and last settings, which a
    // share does not carry, have to be cleared too.
    share.kind = WorkspaceBackupKind::share;
    share.taskRecipientIds.clear();
    share.lastSettings.reset();
    const QString sharePath = dir.filePath("share.wsbackup");
    const Outcome shareWritten = runInterop({"write", sharePath, "--workspace",
                                             dir.writeFile("share.json", workspaceJsonOf(share)), "--kind", "share"});
    ASSERT_EQ(shareWritten.exitCode, 0) << shareWritten.errors.toStdString();
    const OpenedBackup shared = runTask(openWorkspaceBackup(dorvalink::test::readWholeFile(sharePath), std::nullopt));
    EXPECT_FALSE(shared.encrypted);
    EXPECT_EQ(dumpJsonUtf8(workspaceBundleToJson(shared.bundle)), workspaceJsonOf(share));
}

} // namespace
} // namespace dorvalink::backup::test
