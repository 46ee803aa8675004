// The stamp harness as a program: what it refuses before any stamping.

#include "stamprun_fixtures.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace dorvalink;

// Starts the harness as a child process on a generated PDF, once with a FIFO and once with an
// endless device as the font. Each run has to end by itself with exit code 1, the refusal on
// standard error and no output file.
TEST(StampTool, RefusesAFontPathThatIsNoRegularFontFileInsteadOfReadingItWithoutEnd)
{
    test::TempDir dir;
    const QString source = dir.writeFile("source.pdf", test::makePdf({{}}));
    const QString fifo = dir.filePath("font.ttf"); // no writer ever opens it: a plain read would wait forever
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& font : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(font.toStdString());
        const QString output = dir.filePath("output.pdf");
        QProcess tool;
        tool.start(QStringLiteral(DORVALINK_STAMP_TOOL), {source, output, "--text", "CONFIDENTIAL", "--font", font});
        const bool ended = tool.waitForFinished(120'000);
        // ASSERT_TRUE leaves the test at once, so a harness that ran out its two minutes is killed
        // and reaped first.
        if (!ended) {
            tool.kill();
            tool.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the harness is still reading the font";
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_TRUE(tool.readAllStandardError().contains("Not a usable font file"));
        EXPECT_FALSE(QFile::exists(output));
    }
}
