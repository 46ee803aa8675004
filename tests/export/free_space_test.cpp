#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "export/free_space_check.h"
#include "platform/free_space.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace dorvalink;
using namespace dorvalink::exporting;
using dorvalink::test::runTask;
using dorvalink::test::TempDir;

TEST(FreeSpaceTest, ReadsTheFourthColumnOfTheLastLine)
{
    struct Case {
        const char* output;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"Filesystem 1024-blocks Used Available Capacity Mounted on\n/dev/sda1 100 50 1000 50% /\n", 1'024'000},
        {"Filesystem 1024-blocks Used Available Capacity Mounted on\n", std::nullopt},
        {"Filesystem 1024-blocks Used Available\n/dev/sda1 100 50\n", std::nullopt},
        {"Filesystem 1024-blocks Used Available\n/dev/sda1 100 50 lots 1% /\n", std::nullopt},
        {"header\n  tmpfs\t2048  0\t2048 0% /tmp/my folder  \n", 2'097'152},
        {"header\nfs 1 1 99999999999999999999 1% /\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::parseDfAvailableBytes(QString::fromUtf8(c.output)), c.expected) << c.output;
}

TEST(FreeSpaceTest, AsksTheSystemAndGivesNoneWhenItCannot)
{
    TempDir dir;
    const auto free = runTask(platform::freeBytesOfVolume(dir.path()));
    ASSERT_TRUE(free.has_value()) << "df gave no free space for " << dir.path().toStdString();
    EXPECT_GT(*free, 0);

    EXPECT_EQ(runTask(platform::freeBytesOfVolume(dir.filePath(QStringLiteral("missing")))), std::nullopt);
    EXPECT_EQ(runTask(platform::freeBytesOfVolume(dir.path(), {QStringLiteral("/nonexistent/df")})), std::nullopt);
}

TEST(FreeSpaceTest, AFolderNamedLikeAnOptionIsAskedAsAFolder)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("-h"))));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Read as the option "-h", df would print sizes like "12G", which give no number.
    const auto free = runTask(platform::freeBytesOfVolume(QStringLiteral("-h")));
    QDir::setCurrent(previous);
    EXPECT_TRUE(free.has_value());
}

TEST(FreeSpaceTest, ASlowProgramIsKilledAfterTheTimeLimit)
{
    TempDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString script = dir.writeFile(QStringLiteral("slow-df"),
                                         QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 30\n").arg(pidFile).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_THROW(runTask(platform::freeBytesOfVolume(dir.path(), {script, std::chrono::milliseconds(1000)})), StateError);
    const qint64 pid = dorvalink::test::readWholeFile(pidFile).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the timed-out program is still running";
}

namespace {

// A probe with fixed answers per folder that counts how often each folder is asked; a folder it does not
// know fails like a timed-out query.
struct FakeProbe {
    std::map<QString, std::optional<std::int64_t>> answers;
    std::shared_ptr<std::map<QString, int>> asked = std::make_shared<std::map<QString, int>>();

    FreeBytesProbe probe() const
    {
        return [answers = answers, asked = asked](const QString& folder) -> QCoro::Task<std::optional<std::int64_t>> {
            ++(*asked)[folder];
            const auto found = answers.find(folder);
            if (found == answers.end())
                throw StateError(QStringLiteral("Free-space query timed out"));
            co_return found->second;
        };
    }
};

} // namespace

TEST(EnsureFreeSpaceTest, NeedsSixteenMebibytesInEveryKnownFolder)
{
    FakeProbe fake{{{"/out", 16'777'216}, {"/tmp", 16'777'215}, {"/unknown", std::nullopt}}};
    const QStringList enough{"/out", "/out", "/unknown", "/slow"};
    runTask(ensureFreeSpace(enough, kMinFreeBytes, fake.probe()));
    EXPECT_EQ((*fake.asked)["/out"], 1);
    EXPECT_EQ((*fake.asked)["/slow"], 1);

    const QStringList tooLittle{"/out", "/tmp"};
    EXPECT_THROW(runTask(ensureFreeSpace(tooLittle, kMinFreeBytes, fake.probe())), engine::DiskFullException);
}

TEST(StorageEstimateTest, SumsReadableSourcesAndAsksTheOutputFolder)
{
    TempDir dir;
    const QString a = dir.writeFile(QStringLiteral("a.pdf"), QByteArray(1000, 'a'));
    const QString b = dir.writeFile(QStringLiteral("b.pdf"), QByteArray(234, 'b'));
    FakeProbe fake{{{"/out", 5'000}}};

    const QStringList sources{a, dir.filePath(QStringLiteral("gone.pdf")), b};
    const StorageEstimate estimate = runTask(estimateStorage(sources, QStringLiteral("/out"), fake.probe()));
    EXPECT_EQ(estimate.sourceBytesTotal, 1234);
    EXPECT_EQ(estimate.freeBytes, 5'000);

    const StorageEstimate withoutFolder = runTask(estimateStorage(sources, std::nullopt, fake.probe()));
    EXPECT_EQ(withoutFolder.freeBytes, std::nullopt);
    EXPECT_EQ((*fake.asked)["/out"], 1);

    EXPECT_THROW(runTask(estimateStorage(sources, QStringLiteral("/slow"), fake.probe())), StateError);
}
