/*
 * Checks the handling of font files on disk: how names are compared and shown, which files may be
 * read, and how folders are listed. Real links, pipes, devices and oversized files are created in
 * a temporary folder, so refusals are tested against the file system itself. Reading and scanning
 * treat links differently: readFontFile follows one to a regular font file, whereas a folder scan
 * leaves links out.
 */
#include "engine/fonts/font_file_reader.h"
#include "engine/fonts/font_names.h"
#include "engine/fonts/system_font_scan.h"

#include "font_fixtures.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

TEST(FontNamesTest, NamesNormaliseForMatching)
{
    struct Case {
        QString name;
        QString normalized;
    };
    // Case, spaces, tabs, hyphens and underscores vanish, but the long dash stays. Outer blanks do
    // not hide the extension, and only one extension is removed, so "a.ttf.otf" keeps ".ttf".
    const Case cases[] = {
        {QStringLiteral("Noto Sans KR"), QStringLiteral("notosanskr")},
        {QStringLiteral("noto_sans-kr.ttf"), QStringLiteral("notosanskr")},
        {QStringLiteral("NotoSansKR.TTF"), QStringLiteral("notosanskr")},
        {QStringLiteral("  Apple SD\tGothic — Neo.otf "), QStringLiteral("applesdgothic—neo")},
        {QStringLiteral("a.ttf.otf"), QStringLiteral("a.ttf")},
        {QStringLiteral("나눔 고딕.ttc"), QStringLiteral("나눔고딕")},
        {QStringLiteral("___"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeFontName(c.name), c.normalized) << c.name.toStdString();

    EXPECT_EQ(fontDisplayNameOfPath(QStringLiteral("/f/Foo.Bar.ttf")), QStringLiteral("Foo.Bar"));
    // Removing the extension here would leave an empty name, so the whole file name is shown.
    EXPECT_EQ(fontDisplayNameOfPath(QStringLiteral("/f/.ttf")), QStringLiteral(".ttf"));
    // Backslashes separate folders as well, whatever system the test runs on.
    EXPECT_EQ(fontDisplayNameOfPath(QStringLiteral("C:\\Fonts\\Arial.TTF")), QStringLiteral("Arial"));
    EXPECT_EQ(fontFileNameOfPath(QStringLiteral("/Library/Fonts/Arial Unicode.ttf")), QStringLiteral("Arial Unicode.ttf"));
}

TEST(FontFilesTest, OnlyRegularFontFilesUnderTheSizeCapAreRead)
{
    const TempDir dir;
    const QByteArray font = fontWithCmap({{3, 10, format12Subtable({{0x41, 0x5A, 1}})}});
    const QString regular = dir.writeFile(QStringLiteral("Good.TTF"), font);
    const QString wrongExtension = dir.writeFile(QStringLiteral("font.txt"), font);
    const QString fifo = dir.filePath(QStringLiteral("pipe.ttf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The name has a font extension but leads to a device, so the type of the link's target has to
    // be checked too.
    const QString device = dir.filePath(QStringLiteral("zero.otf"));
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(device).constData()), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.ttc"));
    {
        // The inner scope closes the file before the reader looks at it.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the cap is the smallest size that must be refused.
        ASSERT_TRUE(file.resize(kMaxFontFileBytes + 1)); // sparse: no disk space used
    }
    const QString folder = dir.filePath(QStringLiteral("folder.ttf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString linked = dir.filePath(QStringLiteral("linked.otf"));
    ASSERT_EQ(::symlink(QFile::encodeName(regular).constData(), QFile::encodeName(linked).constData()), 0);

    const auto read = readFontFile(regular);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, font);
    EXPECT_EQ(read->stamp.size, font.size());
    EXPECT_TRUE(readFontFile(linked)); // a link to a regular font file is fine
    // The quick check and the actual read must agree on each refusal, including a folder named
    // like a font and an empty path.
    for (const QString& refused : {wrongExtension, fifo, device, huge, folder, dir.filePath(QStringLiteral("gone.ttf")), QString()}) {
        EXPECT_FALSE(isUsableFontFile(refused)) << refused.toStdString();
        EXPECT_FALSE(readFontFile(refused)) << refused.toStdString();
    }
}

TEST(SystemFontScanTest, ListsFontFilesRecursivelySortedWithoutLinks)
{
    const TempDir dir;
    // One byte is no valid font, yet these files are listed: the scan goes by name and does not
    // check the contents.
    const QByteArray bytes("x");
    dir.writeFile(QStringLiteral("a/zeta.ttf"), bytes);
    dir.writeFile(QStringLiteral("a/deep/er/Alpha.OTF"), bytes);
    dir.writeFile(QStringLiteral("a/beta.Two.ttc"), bytes);
    dir.writeFile(QStringLiteral("a/.ttf"), bytes);
    dir.writeFile(QStringLiteral("a/readme.txt"), bytes);
    dir.writeFile(QStringLiteral("b/Gamma.ttf"), bytes);
    // Gamma lives only in folder b, so if either link were followed it would turn up in the list
    // for folder a.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("b/Gamma.ttf"))).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("a/link.ttf"))).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("b"))).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("a/linkdir"))).constData()), 0);

    // Folder a is given twice and one folder does not exist; the files must still appear once
    // each, without an error.
    const QStringList folders{dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("a"))};
    QStringList names;
    for (const SystemFontEntry& entry : listFontFolders(folders))
        names << entry.name;
    // Sorted by name across all depths, so Alpha from the deepest folder comes before beta.Two.
    EXPECT_EQ(names, (QStringList{QStringLiteral(".ttf"), QStringLiteral("Alpha"), QStringLiteral("beta.Two"), QStringLiteral("zeta")}));

    // The current recipe's file outside the folders comes last, under the recipe's family name.
    const QString outside = dir.filePath(QStringLiteral("b/Gamma.ttf"));
    const QString inside = dir.filePath(QStringLiteral("a/zeta.ttf"));
    const auto withCurrent = runTask(scanSystemFonts({folders.first()}, outside, QStringLiteral("감마 글꼴")));
    // The four files of folder a plus the current one from outside. A current file that was
    // already listed, or that no longer exists, leaves the count at 4.
    ASSERT_EQ(withCurrent.size(), 5);
    EXPECT_EQ(withCurrent.last(), (SystemFontEntry{QStringLiteral("감마 글꼴"), outside}));
    EXPECT_EQ(runTask(scanSystemFonts({folders.first()}, inside, QStringLiteral("x"))).size(), 4);
    EXPECT_EQ(runTask(scanSystemFonts({folders.first()}, dir.filePath(QStringLiteral("gone.ttf")), QStringLiteral("x"))).size(), 4);

    EXPECT_EQ(systemFontFolders(QStringLiteral("/home/u")).first(), QStringLiteral("/System/Library/Fonts"));
    EXPECT_TRUE(systemFontFolders(QStringLiteral("/home/u")).contains(QStringLiteral("/home/u/.local/share/fonts")));
    // Without a home folder no path is built from one, so no entry may contain "/home".
    EXPECT_FALSE(systemFontFolders(std::nullopt).join(QLatin1Char(';')).contains(QStringLiteral("/home")));
}
