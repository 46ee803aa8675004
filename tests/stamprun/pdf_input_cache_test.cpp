/*
 * Checks how PDF sources are kept in memory between reads, using real files in a temporary
 * directory. Files go through readThroughInputCache, and the result is judged by the type and
 * identity of the returned source and by the cache's totalBytes and holds. Each test builds its
 * own cache, so nothing carries over, but inside a test the order of reads matters because held
 * sources use up the total that later reads must fit into.
 */
#include "engine/run/pdf_input_cache.h"

#include "common/errors.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using dorvalink::test::runTask;

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// A file of `size` bytes (sparse, so large sizes cost nothing).
QString sizedFile(const test::TempDir& dir, const QString& name, std::int64_t size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return path;
}

// The dynamic type tells the two outcomes apart: a BytesDataSource counts as held, while another
// type or a null pointer gives false.
bool isHeld(const std::shared_ptr<DataSource>& source) { return dynamic_cast<BytesDataSource*>(source.get()); }

// Only FileSystemError becomes text. Another exception leaves the helper and fails the test, and
// an empty result means the read succeeded.
QString failureText(PdfInputCache& cache, const QString& path)
{
    try {
        runTask(readThroughInputCache(cache, path));
    } catch (const FileSystemError& error) {
        return error.message();
    }
    return {};
}

// Fixed times an exact distance apart keep the two versions distinguishable even when both are
// written within one clock tick.
void setModificationTime(const QString& path, long seconds)
{
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

} // namespace

TEST(PdfInputCache, HoldsSourcesUpToTheFileAndTotalLimits)
{
    test::TempDir dir;
    PdfInputCache cache;
    const QString atLimit = sizedFile(dir, "at-limit.pdf", 16 * MiB);
    const QString overLimit = sizedFile(dir, "over-limit.pdf", 16 * MiB + 1);

    EXPECT_TRUE(isHeld(runTask(readThroughInputCache(cache, atLimit))));
    EXPECT_FALSE(isHeld(runTask(readThroughInputCache(cache, overLimit))));
    EXPECT_FALSE(isHeld(runTask(readThroughInputCache(cache, overLimit)))) << "streamed every time";
    EXPECT_EQ(cache.totalBytes(), 16 * MiB);

    // Three more files bring the total to 4 x 16 = 64 MiB, after which even a single byte is no
    // longer held.
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(isHeld(runTask(readThroughInputCache(cache, sizedFile(dir, QString("held-%1.pdf").arg(i), 16 * MiB)))));
    EXPECT_EQ(cache.totalBytes(), 64 * MiB);
    EXPECT_FALSE(isHeld(runTask(readThroughInputCache(cache, sizedFile(dir, "fifth.pdf", 1)))));

    const auto again = runTask(readThroughInputCache(cache, atLimit));
    EXPECT_EQ(again, runTask(readThroughInputCache(cache, atLimit))) << "the held source is handed out again";

    clearInputCache(cache);
    EXPECT_EQ(cache.totalBytes(), 0);
    EXPECT_FALSE(cache.holds(atLimit));
}

TEST(PdfInputCache, ReadsAgainASourceRewrittenOnDisk)
{
    test::TempDir dir;
    PdfInputCache cache;
    const QString path = dir.writeFile("source.pdf", "first version");
    setModificationTime(path, 1'000'000);
    const auto first = runTask(readThroughInputCache(cache, path));

    dir.writeFile("source.pdf", "second, longer version");
    setModificationTime(path, 2'000'000);
    const auto second = runTask(readThroughInputCache(cache, path));

    EXPECT_NE(first, second);
    EXPECT_EQ(runTask(second->readAt(0, 100)), QByteArray("second, longer version"));
    // The new version has 22 bytes; adding it to the 13 of the old one would give 35.
    EXPECT_EQ(cache.totalBytes(), QByteArray("second, longer version").size()) << "counted once";
}

TEST(PdfInputCache, RefusesFoldersMissingFilesAndSourcesChangingWhileRead)
{
    test::TempDir dir;
    const QString path = dir.writeFile("growing.pdf", "%PDF-1.4 original");
    // The file grows while it is being read.
    PdfInputCache cache([](const QString& file, std::int64_t size) {
        QFile grow(file);
        grow.open(QIODevice::Append);
        grow.write(" appended");
        grow.close();
        QFile read(file);
        read.open(QIODevice::ReadOnly);
        // At most `size` bytes come back, so the nine appended bytes cannot lengthen the result
        // beyond what was asked for.
        return read.read(size);
    });

    EXPECT_TRUE(failureText(cache, path).startsWith("PDF input changed while being read"));
    EXPECT_EQ(cache.totalBytes(), 0);
    EXPECT_FALSE(cache.holds(path));

    EXPECT_TRUE(failureText(cache, dir.path()).startsWith("PDF input is not a file"));
    EXPECT_FALSE(failureText(cache, dir.filePath("missing.pdf")).isEmpty());
}
