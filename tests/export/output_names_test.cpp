/*
 * Checks the names an export gives to its folders and files. Watermark text becomes an output
 * name, a source name and that text become a file name, and a number is added when something
 * already holds it. Batch folders are named after the second they are made in and numbered the
 * same way, except that the folder is created at once while uniqueOutputFile only returns a path.
 * The last test covers the temporary name next to an output, which must fit the name limit in
 * bytes.
 */
#include "common/errors.h"
#include "export/atomic_write.h"
#include "export/batch_folder.h"
#include "export/output_names.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::exporting;
using dorvalink::test::TempDir;

TEST(OutputNamesTest, NameFromTextKeepsAllButLineBreaksSlashesAndNul)
{
    struct Case {
        QString text;
        QString expected;
    };
    // A slash or NUL is dropped and a line break becomes one space, with "\r\n" counting as a
    // single break. Outer spaces stay, so " . " is a valid name although a bare "." is not.
    const Case cases[] = {
        {QStringLiteral("a/b\nc"), QStringLiteral("ab c")},
        {QStringLiteral("x\r\ny\rz"), QStringLiteral("x y z")},
        {QStringLiteral(" . "), QStringLiteral(" . ")},
        {QStringLiteral("back\\slash"), QStringLiteral("back\\slash")},
        {QStringLiteral("  padded "), QStringLiteral("  padded ")},
        {QString(QStringLiteral("nul")) + QChar(u'\0') + QStringLiteral("gone"), QStringLiteral("nulgone")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputNameFromText(c.text), c.expected) << c.text.toStdString();

    // These are refused after the clean-up, not before it: "./" loses its slash and is left as
    // ".", and " \n " is left with nothing but spaces.
    for (const QString& empty : {QStringLiteral("/"), QStringLiteral(".."), QStringLiteral("."), QStringLiteral(" \n "),
                                 QStringLiteral("./"), QString()}) {
        try {
            outputNameFromText(empty);
            ADD_FAILURE() << "accepted " << empty.toStdString();
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("출력 이름으로 쓸 워터마크 문구가 없습니다."));
        }
    }
}

TEST(OutputNamesTest, SourceNamesAndStems)
{
    // A backslash separates folders here as a slash does, even though it is kept in a watermark
    // text.
    EXPECT_EQ(sourceFileNameOf(QStringLiteral("/in/sub\\Report.PDF")), QStringLiteral("Report.PDF"));
    EXPECT_EQ(sourceStemOf(QStringLiteral("Report.PDF")), QStringLiteral("Report"));
    // Only a closing ".pdf" is removed, in upper or lower case, so other endings stay part of the
    // stem. The output's own ending is written in lower case.
    EXPECT_EQ(sourceStemOf(QStringLiteral("notes.pdf.txt")), QStringLiteral("notes.pdf.txt"));
    EXPECT_EQ(outputFileNameFor(QStringLiteral("Report.PDF"), QStringLiteral("A")), QStringLiteral("Report_A.pdf"));
}

TEST(OutputNamesTest, UniqueFileCountsUpFromTwoPastAnythingAtTheName)
{
    TempDir dir;
    EXPECT_EQ(uniqueOutputFile(dir.path(), QStringLiteral("Report_A.pdf")), dir.filePath(QStringLiteral("Report_A.pdf")));
    // The call above only proposed a path and created nothing, so the name is free until this file
    // takes it.
    dir.writeFile(QStringLiteral("Report_A.pdf"), "x");
    EXPECT_EQ(uniqueOutputFile(dir.path(), QStringLiteral("Report_A.pdf")), dir.filePath(QStringLiteral("Report_A (2).pdf")));
    // A dangling link still takes the name.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("Report_A (2).pdf"))));
    // QFileInfo::exists() follows links and reports false for a dangling one, so a check with it
    // alone would have handed out "(2)" again.
    EXPECT_EQ(uniqueOutputFile(dir.path(), QStringLiteral("Report_A.pdf")), dir.filePath(QStringLiteral("Report_A (3).pdf")));
}

TEST(BatchFolderTest, RunsInTheSameSecondGetTheirOwnFolders)
{
    TempDir dir;
    const QString output = dir.filePath(QStringLiteral("missing/parent"));
    // A fixed time makes the three calls collide for certain, whatever the clock says.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString first = createBatchFolder(output, now);
    const QString second = createBatchFolder(output, now);
    const QString third = createBatchFolder(output, now);
    // The missing parent folders are created along with the batch folder.
    EXPECT_EQ(first, output + QStringLiteral("/dorvalink_2026-03-04_05-06-07"));
    EXPECT_EQ(second, first + QStringLiteral("_2"));
    EXPECT_EQ(third, first + QStringLiteral("_3"));
    for (const QString& folder : {first, second, third})
        EXPECT_TRUE(QFileInfo(folder).isDir());

    // A file at the name counts as taken too.
    dir.writeFile(QStringLiteral("out/dorvalink_2026-03-04_05-06-07"), "x");
    EXPECT_EQ(createBatchFolder(dir.filePath(QStringLiteral("out")), now),
              dir.filePath(QStringLiteral("out/dorvalink_2026-03-04_05-06-07_2")));
}

TEST(BatchFolderTest, FailsWithoutOutputFolderOrWhenItCannotBeMade)
{
    try {
        createBatchFolder(std::nullopt);
        FAIL() << "made a folder without an output folder";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("출력 폴더가 선택되지 않았습니다."));
    }
    TempDir dir;
    const QString file = dir.writeFile(QStringLiteral("plain"), "x");
    try {
        createBatchFolder(file);
        FAIL() << "made a folder inside a file";
    } catch (const FileSystemError& error) {
        // The error must carry the system's code for the failure; its value is left open because
        // it depends on the platform.
        EXPECT_TRUE(error.osErrorCode().has_value());
    }
}

TEST(TemporarySiblingTest, StaysWithinTheNameLimitAtWholeCharacters)
{
    const QString uuid = QStringLiteral("0b6c3f5e-8d1a-4c47-9a43-5c7e2d1f9b10");
    // The suffix is 16 + 36 = 52 bytes long, so 203 bytes of the original name fit beside it in
    // 255.
    const QString suffix = QStringLiteral(".dorvalink-part-") + uuid;
    EXPECT_EQ(temporarySiblingPath(QStringLiteral("/out/a/x.pdf"), uuid), QStringLiteral("/out/a/x.pdf") + suffix);

    // Names of 203 bytes keep their whole name; longer ones are cut, never inside a character.
    const QString names[] = {
        QString(199, QLatin1Char('a')) + QStringLiteral(".pdf"),
        QString(251, QLatin1Char('a')) + QStringLiteral(".pdf"),
        QString(83, QChar(u'한')) + QStringLiteral("a.pdf"),
        QString::fromUtf8("\xF0\x9F\x98\x80").repeated(62) + QStringLiteral(".pdf"),
    };
    for (const QString& name : names) {
        const QString sibling = temporarySiblingPath(QStringLiteral("/out/") + name, uuid);
        // Must hold before the kept part is cut out below, since that relies on the lengths of
        // both ends; 5 is the length of "/out/".
        ASSERT_TRUE(sibling.startsWith(QStringLiteral("/out/")) && sibling.endsWith(suffix));
        const QString kept = sibling.mid(5, sibling.size() - 5 - suffix.size());
        EXPECT_LE((kept + suffix).toUtf8().size(), kMaxOutputNameBytes) << name.size();
        EXPECT_TRUE(name.startsWith(kept));
        // Half of a surrogate pair cannot be written as UTF-8 and comes back as a replacement
        // character, so the round trip would differ.
        EXPECT_EQ(QString::fromUtf8(kept.toUtf8()), kept) << "a character was cut in half";
    }
    // The loop would also accept a name cut too short; this pins that 203 bytes are kept whole.
    EXPECT_EQ(temporarySiblingPath(QStringLiteral("/out/") + names[0], uuid), QStringLiteral("/out/") + names[0] + suffix);
}
