/*
 * Checks that writing an output leaves either the whole file under its final name or nothing
 * there, by looking at the real folder after success, refusal, failed writes, a full disk and a
 * killed process. The bytes go to a temporary sibling first, which a rename that refuses a taken
 * name then publishes, so most tests end by listing the folder for leftovers. Replaceable options
 * (the writer and the free-space probe) inject failures at a chosen point. The crash tests run
 * this same executable as a child writer, and both sides compute the expected bytes from the
 * output's number.
 */
#include "common/async.h"
#include "common/errors.h"
#include "common/uuid.h"
#include "engine/pdf_errors.h"
#include "export/atomic_write.h"
#include "export/export_batch.h"
#include "platform/no_replace_rename.h"
#include "support/child_program.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace dorvalink;
using namespace dorvalink::exporting;
using dorvalink::test::readWholeFile;
using dorvalink::test::runTask;
using dorvalink::test::TempDir;

namespace {

// Part of every temporary sibling's name, which is the target's name, this marker and a uuid when
// that fits. The leftover checks search for it, so it must match what the writer uses, or they
// would pass without finding anything.
const QString kPartMarker = QStringLiteral(".dorvalink-part-");

// Free space never blocks in these tests unless a test says otherwise.
FreeBytesProbe unknownFreeSpace()
{
    // No value means the free space is unknown, and the write then goes ahead without a space
    // check.
    return [](const QString&) -> QCoro::Task<std::optional<std::int64_t>> { co_return std::nullopt; };
}

// The first member is the writer, left empty so that the built-in one does the writing; the second
// is the free-space probe.
AtomicWriteOptions plainOptions() { return {{}, unknownFreeSpace()}; }

// Hidden and system entries are included so that a leftover cannot escape the listing, and sorting
// by name lets tests compare the result with a fixed list.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList temporaryEntriesOf(const QString& folder) { return entriesOf(folder).filter(kPartMarker); }

// Content that tells by itself whether it is complete: every byte depends on the file's index.
QByteArray outputContent(int index, qsizetype size)
{
    QByteArray bytes(size, '\0');
    // For index 1 the bytes start 7, 38, 69 and for index 2 they start 14, 45, 76, so swapped, cut
    // or zero-filled content does not match. The remainder stays within 0 to 250 and fits one
    // byte.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + index * 7) % 251);
    return bytes;
}

// Throws what a failed write with this errno would throw, so a test can pick the error without
// provoking it on a real disk.
[[noreturn]] void failWithOsError(int osError)
{
    throw FileSystemError(QStringLiteral("write"), osError);
}

} // namespace

TEST(AtomicWriteTest, PublishesTheBytesUnderTheTarget)
{
    TempDir dir;
    const QString target = dir.filePath(QStringLiteral("Report_A.pdf"));
    const QByteArray bytes = outputContent(1, 300'000);
    runTask(writeFileAtomically(plainOptions(), bytes, target));
    EXPECT_EQ(readWholeFile(target), bytes);
    // Comparing the whole listing, not just the target, also proves that the temporary sibling is
    // gone.
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("Report_A.pdf")});
}

TEST(AtomicWriteTest, EveryAcceptedNameLengthWrites)
{
    // Names up to 255 bytes pass the run's name check; the temporary sibling must fit beside them.
    TempDir dir;
    // The marker (16 bytes) and a uuid (36) add 52 bytes. A 203-byte name gives a sibling of
    // exactly 255, the usual limit for a file name; from 204 on, the sibling cannot carry the
    // whole name.
    for (const int bytes : {203, 204, 230, 255}) {
        const QString name = QString(bytes - 4, QLatin1Char('n')) + QStringLiteral(".pdf");
        runTask(writeFileAtomically(plainOptions(), "pdf", dir.filePath(name)));
        EXPECT_EQ(readWholeFile(dir.filePath(name)), QByteArray("pdf")) << bytes;
    }
    // Each of these characters takes three bytes in UTF-8, so the limit has to be counted in
    // bytes: this name has only 88 characters but 254 bytes.
    const QString korean = QString(83, QChar(u'한')) + QStringLiteral("a.pdf"); // 249 + 5 = 254 bytes
    runTask(writeFileAtomically(plainOptions(), "pdf", dir.filePath(korean)));
    EXPECT_TRUE(QFile::exists(dir.filePath(korean)));
    EXPECT_TRUE(temporaryEntriesOf(dir.path()).isEmpty());
}

TEST(AtomicWriteTest, NeverReplacesAFile)
{
    TempDir dir;
    const QString target = dir.writeFile(QStringLiteral("taken.pdf"), "original");
    try {
        runTask(writeFileAtomically(plainOptions(), "new", target));
        FAIL() << "replaced an existing file";
    } catch (const FileSystemError& error) {
        // The refusal must be recognisable by its message, and afterwards the old content must be
        // intact and no temporary file left.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Output already exists")));
    }
    EXPECT_EQ(readWholeFile(target), QByteArray("original"));
    EXPECT_TRUE(temporaryEntriesOf(dir.path()).isEmpty());
}

TEST(AtomicWriteTest, FileAppearingDuringTheWriteIsKept)
{
    TempDir dir;
    const QString target = dir.filePath(QStringLiteral("race.pdf"));
    AtomicWriteOptions options = plainOptions();
    // The writer runs after the temporary file exists and before it is published, so creating the
    // target here imitates another program winning the race. A check made only before the write
    // would miss it; the final rename has to refuse.
    options.writer = [target](const TemporaryOutputFile& file, const QByteArray& bytes) -> QCoro::Task<void> {
        EXPECT_EQ(::write(file.fd, bytes.constData(), bytes.size()), bytes.size());
        QFile other(target);
        EXPECT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone else");
        co_return;
    };
    EXPECT_THROW(runTask(writeFileAtomically(options, "ours", target)), FileSystemError);
    EXPECT_EQ(readWholeFile(target), QByteArray("someone else"));
    EXPECT_TRUE(temporaryEntriesOf(dir.path()).isEmpty());
}

// Tests the rename by itself: the refusal carries EEXIST, so callers can tell a taken name from
// other failures.
TEST(AtomicWriteTest, RenameRefusesATakenNameWithErrno)
{
    TempDir dir;
    const QString from = dir.writeFile(QStringLiteral("from"), "a");
    const QString to = dir.writeFile(QStringLiteral("to"), "b");
    try {
        platform::renameNoReplace(from, to);
        FAIL() << "renamed over a file";
    } catch (const FileSystemError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Finalize PDF")));
        EXPECT_EQ(error.osErrorCode(), EEXIST);
    }
    EXPECT_EQ(readWholeFile(to), QByteArray("b"));
}

TEST(AtomicWriteTest, WriterErrorsRemoveTheTemporaryFile)
{
    struct Case {
        const char* name;
        int osError;
        bool diskFull;
    };
    // A full disk and an exhausted quota must both surface as the disk-full exception, which ends
    // a batch, while EIO stays an ordinary file error that keeps its code.
    const Case cases[] = {{"ENOSPC", ENOSPC, true}, {"EDQUOT", EDQUOT, true}, {"EIO", EIO, false}};
    for (const Case& c : cases) {
        TempDir dir;
        AtomicWriteOptions options = plainOptions();
        options.writer = [osError = c.osError](const TemporaryOutputFile& file, const QByteArray&) -> QCoro::Task<void> {
            // Some bytes are written before the error, so the cleanup has a partly filled
            // temporary file to remove and not just an empty one.
            EXPECT_EQ(::write(file.fd, "half", 4), 4);
            failWithOsError(osError);
            // Not reached, but a co_return is what makes this lambda a coroutine, so the error
            // arrives through the awaited task and not from the call itself.
            co_return;
        };
        std::exception_ptr error;
        try {
            runTask(writeFileAtomically(options, "bytes", dir.filePath(QStringLiteral("out.pdf"))));
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error) << c.name;
        bool wasDiskFull = false;
        try {
            // Rethrowing sorts the error by type. An exception of a third kind leaves the test
            // body and fails the test.
            std::rethrow_exception(error);
        } catch (const engine::DiskFullException&) {
            wasDiskFull = true;
        } catch (const FileSystemError& fileError) {
            EXPECT_EQ(fileError.osErrorCode(), c.osError) << c.name;
        }
        EXPECT_EQ(wasDiskFull, c.diskFull) << c.name;
        EXPECT_TRUE(entriesOf(dir.path()).isEmpty()) << c.name;
    }
}

TEST(AtomicWriteTest, TooLittleFreeSpaceFailsBeforeAnythingIsCreated)
{
    TempDir dir;
    AtomicWriteOptions options;
    // The write needs its own size plus 1 MiB. With 1 MiB + 9 bytes free, 10 bytes are refused and
    // 9 bytes, an exact fit, are accepted.
    options.freeBytes = [](const QString&) -> QCoro::Task<std::optional<std::int64_t>> { co_return 1024 * 1024 + 9; };
    EXPECT_THROW(runTask(writeFileAtomically(options, QByteArray(10, 'x'), dir.filePath(QStringLiteral("a.pdf")))),
                 engine::DiskFullException);
    // The refusal comes before the temporary file is created, so even the folder listing stays
    // empty.
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
    runTask(writeFileAtomically(options, QByteArray(9, 'x'), dir.filePath(QStringLiteral("a.pdf"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.pdf"))));
}

TEST(AtomicWriteTest, ATemporaryNameThatIsTakenIsNeverTouched)
{
    TempDir dir;
    const QString target = dir.filePath(QStringLiteral("out.pdf"));
    const QString uuid = QStringLiteral("11111111-2222-4333-8444-555555555555");
    // Fixes the uuid for this scope, which makes the temporary name predictable and lets the test
    // occupy it beforehand.
    const ScopedUuidGenerator fixedUuid([uuid] { return uuid; });
    const QString squatter = dir.writeFile(QStringLiteral("out.pdf") + kPartMarker + uuid, "not ours");
    EXPECT_THROW(runTask(writeFileAtomically(plainOptions(), "bytes", target)), FileSystemError);
    // The write must neither open the existing file for its own bytes nor delete it while cleaning
    // up after the failure, since it did not create it.
    EXPECT_EQ(readWholeFile(squatter), QByteArray("not ours"));
    EXPECT_FALSE(QFile::exists(target));
}

// A small volume of its own shows what a full disk does to a batch: the run stops, every saved output
// stays whole, and no temporary file is left.
TEST(AtomicWriteTest, FullDiskEndsTheBatchAndKeepsSavedOutputs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    struct Case {
        const char* name;
        FreeBytesProbe probe;
        int expectedSaved;
    };
    // 2 MiB volume, outputs of 700 KiB: written blind, the third runs out of room in the middle; with the
    // free-space check, the second is already refused (it needs its size + 1 MiB).
    const Case cases[] = {{"write hits ENOSPC", unknownFreeSpace(), 2}, {"free-space check", {}, 1}};
    for (const Case& c : cases) {
        TempDir dir;
        const QString volume = dir.filePath(QStringLiteral("volume"));
        ASSERT_TRUE(QDir().mkpath(volume));
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=2m", "tmpfs", volume}) != 0)
            GTEST_SKIP() << "the system refused to mount a tmpfs at " << volume.toStdString();
        // Declared after the TempDir, so it is destroyed first: the volume is unmounted before its
        // parent folder is removed, also when an assertion returns early.
        struct Unmount {
            QString path;
            ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
        } unmount{volume};

        auto run = std::make_shared<ExportRun>();
        std::vector<ExportJobRef> jobs;
        for (int i = 1; i <= 5; ++i) {
            const QString target = volume + QStringLiteral("/out-%1.pdf").arg(i);
            AtomicWriteOptions options{{}, c.probe};
            // Everything is captured by value because the job runs later, after this loop
            // iteration's variables are gone.
            jobs.push_back(makeOneStepExportJob(volume, [options, target, i] {
                return writeFileAtomically(options, outputContent(i, 700 * 1024), target);
            }));
        }
        std::vector<std::exception_ptr> failures;
        runTask(runExportBatch(run, jobs, [&failures](const ExportJob&, std::exception_ptr e) { failures.push_back(e); },
                               [] {}));

        EXPECT_TRUE(run->diskFull()) << c.name;
        EXPECT_EQ(run->completed(), c.expectedSaved) << c.name;
        // The output that hit the full disk counts as attempted; the ones after it are not tried.
        EXPECT_EQ(run->attempted(), c.expectedSaved + 1) << c.name;
        ASSERT_EQ(failures.size(), 1u) << c.name;
        EXPECT_THROW(std::rethrow_exception(failures[0]), engine::DiskFullException) << c.name;
        QStringList expected;
        for (int i = 1; i <= c.expectedSaved; ++i) {
            expected << QStringLiteral("out-%1.pdf").arg(i);
            EXPECT_EQ(readWholeFile(volume + QStringLiteral("/out-%1.pdf").arg(i)), outputContent(i, 700 * 1024));
        }
        EXPECT_EQ(entriesOf(volume), expected) << c.name;
    }
}

// The child side of the crash test below: writes numbered outputs until the parent kills it.
int writeOutputsUntilKilled()
{
    const QString folder = qEnvironmentVariable("DORVALINK_ATOMIC_CHILD_DIR");
    const bool stallMidWrite = qEnvironmentVariable("DORVALINK_ATOMIC_CHILD_MODE") == QStringLiteral("stall");
    // The bound only ends a child that nobody kills.
    for (int i = 1; i < 10'000; ++i) {
        AtomicWriteOptions options = plainOptions();
        if (stallMidWrite && i == 3) {
            // Half of the third output is on the disk when the parent is told to kill.
            options.writer = [folder](const TemporaryOutputFile& file, const QByteArray& bytes) -> QCoro::Task<void> {
                // Writing and syncing exactly half before the marker appears guarantees that the
                // parent kills in the middle of a write. A short write aborts the child, so the
                // parent sees it end without a marker.
                const qsizetype half = bytes.size() / 2;
                if (::write(file.fd, bytes.constData(), half) != half)
                    std::abort();
                ::fsync(file.fd);
                // The marker goes beside the output folder, not into it, so it does not show up in
                // the listing of outputs.
                QFile marker(folder + QStringLiteral("/../mid-write"));
                marker.open(QIODevice::WriteOnly);
                marker.close();
                // Longer than the parent's 60-second wait, so the write cannot continue and
                // publish the output before the kill.
                co_await delayFor(std::chrono::minutes(2));
            };
        }
        runTask(writeFileAtomically(options, outputContent(i, 256 * 1024), folder + QStringLiteral("/out-%1.pdf").arg(i)));
    }
    return 0;
}

// The initialiser registers the function as the program loads. Parent and child are the same
// executable, so the name is known in the child as well.
const bool childRegistered = dorvalink::test::registerChildProgram("atomic-write", &writeOutputsUntilKilled);

class AtomicWriteCrashTest : public ::testing::Test {
protected:
    // Starts the child writer; `mode` "stall" makes it stop in the middle of its third output.
    void startChild(const QString& folder, const QString& mode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DORVALINK_ATOMIC_CHILD_DIR"), folder);
        environment.insert(QStringLiteral("DORVALINK_ATOMIC_CHILD_MODE"), mode);
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(environment);
        // The child's error output goes straight to the test's own, where its messages can be
        // read.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), dorvalink::test::childProgramArguments("atomic-write"));
        ASSERT_TRUE(child.waitForStarted()) << "could not start the child writer";
    }

    void killChild()
    {
        // On Unix this is SIGKILL: the child gets no chance to run destructors or cleanup, much
        // like a crash. Waiting for the end matters too, because the folder must not change while
        // it is checked and the same QProcess may be started again.
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10'000));
    }

    // Every file under a final name is complete; at most one temporary sibling is left.
    static void expectOnlyCompleteOutputs(const QString& folder, int* completeCount = nullptr)
    {
        int complete = 0;
        int temporaries = 0;
        for (const QString& name : entriesOf(folder)) {
            // The child writes one output at a time, so a kill can strand only one temporary file,
            // which is counted but not read.
            if (name.contains(kPartMarker)) {
                ++temporaries;
                continue;
            }
            bool ok = false;
            // Drops "out-" and ".pdf", 8 characters together: "out-12.pdf" has 10, so 2 are taken
            // from position 4, giving 12. That number determines the expected bytes.
            const int index = name.mid(4, name.size() - 8).toInt(&ok);
            ASSERT_TRUE(ok && name.startsWith(QStringLiteral("out-")) && name.endsWith(QStringLiteral(".pdf"))) << name.toStdString();
            EXPECT_EQ(readWholeFile(folder + QLatin1Char('/') + name), outputContent(index, 256 * 1024)) << name.toStdString();
            ++complete;
        }
        EXPECT_LE(temporaries, 1);
        if (completeCount)
            *completeCount = complete;
    }

    // A random delay, or the one DORVALINK_KILL_DELAY_MS names to replay a failure.
    static int killDelayMs()
    {
        bool given = false;
        const int replayed = qEnvironmentVariableIntValue("DORVALINK_KILL_DELAY_MS", &given);
        // The upper bound is exclusive, so the delay is 1 to 39 ms. A variable that is not a
        // number leaves `given` false and also gives a random delay.
        return given ? replayed : QRandomGenerator::global()->bounded(1, 40);
    }

    QProcess child;
};

TEST_F(AtomicWriteCrashTest, KilledInTheMiddleOfAWriteLeavesNoPartialOutput)
{
    TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    startChild(folder, QStringLiteral("stall"));
    QElapsedTimer waited;
    waited.start();
    // Also stops when the child has ended, so an early failure there does not cost the full
    // minute.
    while (!QFile::exists(dir.filePath(QStringLiteral("mid-write"))) && waited.elapsed() < 60'000
           && child.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("mid-write")))) << "the child never reached its third write";
    killChild();

    int complete = 0;
    expectOnlyCompleteOutputs(folder, &complete);
    // Outputs 1 and 2 were published before the stall; the third exists only as the one temporary
    // sibling.
    EXPECT_EQ(complete, 2);
    EXPECT_EQ(temporaryEntriesOf(folder).size(), 1);
}

TEST_F(AtomicWriteCrashTest, KilledAtAnyMomentLeavesOnlyCompleteOutputs)
{
    for (int round = 0; round < 3; ++round) {
        TempDir dir;
        const QString folder = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
        startChild(folder, QStringLiteral("run"));
        // Let it write a few outputs first, then kill it at a moment it does not choose.
        QElapsedTimer waited;
        waited.start();
        // The listing includes a temporary sibling, so the third entry may still be in the middle
        // of its write when the loop ends.
        while (entriesOf(folder).size() < 3 && waited.elapsed() < 60'000 && child.state() == QProcess::Running)
            QThread::msleep(5);
        const int delay = killDelayMs();
        // The trace lasts until the end of the round, so any failed check below reports the delay
        // needed to replay it.
        SCOPED_TRACE("killed " + std::to_string(delay) + " ms after its third output (replay with "
                     "DORVALINK_KILL_DELAY_MS=" + std::to_string(delay) + ")");
        QThread::msleep(static_cast<unsigned long>(delay));
        killChild();
        expectOnlyCompleteOutputs(folder);
    }
}
