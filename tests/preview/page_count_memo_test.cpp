// The page viewer's page counts, learnt once per version of a source (path, size, modification time,
// password) and shared while a count runs.
#include "common/async.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "workspace/preview/page_count_memo.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/time.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// Checks when PageCountMemo runs the count it is given and when it answers from memory. Each
// request brings a counting coroutine with an answer of its own, so the number that comes back
// shows which count produced it, while the shared counter shows how many really ran. Each test
// gets a new memo and file.
class PageCountMemoTest : public ::testing::Test {
protected:
    int countOf(const QString& path, std::optional<QString> password = std::nullopt, int answer = 12)
    {
        return runTask(memo.pageCount(path, std::move(password), counter(answer)));
    }
    std::function<QCoro::Task<int>()> counter(int answer)
    {
        // The count goes up before the first suspension, and the yield leaves it unfinished so
        // that another caller can arrive meanwhile. A negative answer stands for a failed count.
        return [this, answer]() -> QCoro::Task<int> {
            ++counts;
            co_await yieldToEventLoop();
            if (answer < 0)
                throw std::runtime_error("cannot open");
            co_return answer;
        };
    }
    // Moves the file's modification time by one microsecond, keeping its size.
    static void touchByAMicrosecond(const QString& path)
    {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The access time is kept. Nanoseconds are cut to microseconds before adding one, so
        // .123456789 becomes .123457.
        struct timeval times[2] = {{info.st_atim.tv_sec, long(info.st_atim.tv_nsec / 1000)},
                                   {info.st_mtim.tv_sec, long(info.st_mtim.tv_nsec / 1000) + 1}};
        // Carries into the seconds, as 999999 plus one is out of range for the field.
        if (times[1].tv_usec >= 1'000'000) {
            times[1].tv_sec += 1;
            times[1].tv_usec -= 1'000'000;
        }
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    }

    TempDir dir;
    // Needs dir declared above it, since members are initialised in order.
    QString path = dir.writeFile("book.pdf", "%PDF-1.7 fake");
    workspace::PageCountMemo memo;
    int counts = 0;
};

TEST_F(PageCountMemoTest, CountsOncePerVersionOfTheFileAndPassword)
{
    EXPECT_EQ(countOf(path), 12);
    // Getting 99 here would mean a second count ran.
    EXPECT_EQ(countOf(path, std::nullopt, 99), 12); // a recipe change asks again: answered from memory
    EXPECT_EQ(counts, 1);

    touchByAMicrosecond(path);
    EXPECT_EQ(countOf(path, std::nullopt, 13), 13);
    EXPECT_EQ(counts, 2);

    // Changes the size; the password below then makes a fourth version of its own.
    dir.writeFile("book.pdf", "%PDF-1.7 a longer fake");
    EXPECT_EQ(countOf(path, std::nullopt, 14), 14);
    EXPECT_EQ(countOf(path, QStringLiteral("1234"), 15), 15);
    EXPECT_EQ(countOf(path, QStringLiteral("1234"), 16), 15);
    EXPECT_EQ(counts, 4);
}

TEST_F(PageCountMemoTest, CallersWhileACountRunsShareIt)
{
    int first = 0, second = 0;
    auto both = [&]() -> QCoro::Task<void> {
        // Both requests are made before either is awaited, so the second finds the first still
        // running and its own counter, which would give 8, is not called.
        QCoro::Task<int> one = memo.pageCount(path, std::nullopt, counter(7));
        QCoro::Task<int> two = memo.pageCount(path, std::nullopt, counter(8));
        first = co_await std::move(one);
        second = co_await std::move(two);
    };
    runTask(both());
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 7);
    EXPECT_EQ(counts, 1);
}

TEST_F(PageCountMemoTest, FailuresAndUnreadableFilesAreCountedAgain)
{
    EXPECT_THROW(countOf(path, std::nullopt, -1), std::runtime_error);
    EXPECT_EQ(countOf(path, std::nullopt, 5), 5);
    const QString missing = dir.filePath("gone.pdf");
    EXPECT_THROW(countOf(missing, std::nullopt, -1), std::runtime_error);
    EXPECT_THROW(countOf(missing, std::nullopt, -1), std::runtime_error);
    // One failure, one success after it and two failures on the missing file: no failure was
    // remembered.
    EXPECT_EQ(counts, 4);
}

} // namespace
