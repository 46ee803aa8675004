/*
 * Checks how a font is found for text that the chosen font cannot show, or when its file is gone.
 * Each test writes small fonts with known coverage into a temporary folder and lists them as
 * candidates. The three entry points, searchFallbackFont, loadSelectedFontBytes and
 * findFallbackFontForText, take the same sources object, which also carries the caches. Results
 * are judged by the returned bytes and by the notice, which is set, cleared or kept. A search in
 * which no candidate fits ends in a StateError.
 */
#include "engine/fonts/font_fallback.h"

#include "common/errors.h"
#include "font_fixtures.h"
#include "installed_fonts.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

namespace {

QByteArray fontCovering(QList<Format12Group> groups) { return fontWithCmap({{3, 10, format12Subtable(groups)}}); }

// This font and the Hangul one have a single group each and so the same file size, which the test
// of remembered coverage relies on.
const QByteArray kLatinFont = fontCovering({{0x20, 0x7E, 1}});
const QByteArray kHangulFont = fontCovering({{0xAC00, 0xD7A3, 2}});
const QByteArray kEverythingFont = fontCovering({{0x20, 0x7E, 1}, {0xAC00, 0xD7A3, 200}, {0x4E00, 0x9FFF, 20000}});

class FontFallbackTest : public ::testing::Test {
protected:
    // Fixed candidates are searched before the font choices. The "[en] " prefix makes visible
    // which texts went through translateForState.
    FontFallbackSources sources(QStringList fixed, QList<SystemFontEntry> choices = {})
    {
        FontFallbackSources made;
        made.fixedCandidates = std::move(fixed);
        made.fontChoices = std::move(choices);
        made.coverageCache = m_cache;
        made.translateForState = [](const QString& text) { return QStringLiteral("[en] ") + text; };
        return made;
    }

    TempDir m_dir;
    // Each test gets a new fixture and so an empty cache, but all sources made within one test
    // share it.
    std::shared_ptr<FontCoverageCache> m_cache = std::make_shared<FontCoverageCache>();
};

} // namespace

TEST_F(FontFallbackTest, SearchTakesTheFirstCandidateCoveringTheWholeText)
{
    const QString latin = m_dir.writeFile(QStringLiteral("Latin.ttf"), kLatinFont);
    const QString hangul = m_dir.writeFile(QStringLiteral("Hangul Only.otf"), kHangulFont);
    const QString everything = m_dir.writeFile(QStringLiteral("Everything.ttc"), kEverythingFont);
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.ttf"));
    // Opening a pipe for reading would normally wait for a writer, so a search that tried to read
    // this candidate could hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const auto search = sources({m_dir.filePath(QStringLiteral("absent.ttf")), fifo, latin},
                                {{QStringLiteral("Hangul Only"), hangul}, {QStringLiteral("Everything"), everything}});
    // The line break needs no glyph, so the Hangul-only font is enough here. "Kim 김" needs both
    // scripts in one file and so goes on to the last candidate.
    const FoundFallbackFont hangulOnly = runTask(searchFallbackFont(search, QStringLiteral("가\n나")));
    EXPECT_EQ(hangulOnly.fileName, QStringLiteral("Hangul Only.otf"));
    EXPECT_EQ(hangulOnly.bytes, kHangulFont);
    EXPECT_EQ(runTask(searchFallbackFont(search, QStringLiteral("Kim 김"))).fileName, QStringLiteral("Everything.ttc"));

    try {
        runTask(searchFallbackFont(search, QStringLiteral("😀")));
        // Reached only when the search returns; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("[en] 워터마크 문구 전체를 지원하는 대체 글꼴을 찾지 못했습니다. 설치된 글꼴을 확인해주세요."));
    }
    // Latin, Hangul and Everything were read and remembered; the absent file and the pipe left no
    // entry.
    EXPECT_EQ(m_cache->size(), 3);
}

TEST_F(FontFallbackTest, CoverageOfReadFilesIsRememberedUntilTheFileChanges)
{
    const QString path = m_dir.writeFile(QStringLiteral("Changing.ttf"), kLatinFont);
    const auto search = sources({path});
    EXPECT_THROW(runTask(searchFallbackFont(search, QStringLiteral("가"))), StateError);

    // Same size and modification time: the remembered answer stands without reading the file again.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    // A different size would itself reveal the change and spoil the next step.
    ASSERT_EQ(kHangulFont.size(), kLatinFont.size());
    m_dir.writeFile(QStringLiteral("Changing.ttf"), kHangulFont);
    // The rewrite moved the modification time, so the old one is put back.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    // The file now covers this character, so still failing proves that the remembered coverage
    // answered.
    EXPECT_THROW(runTask(searchFallbackFont(search, QStringLiteral("가"))), StateError);

    // A new modification time makes it read again.
    const struct timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
    EXPECT_EQ(runTask(searchFallbackFont(search, QStringLiteral("가"))).bytes, kHangulFont);
}

TEST_F(FontFallbackTest, SelectedFontLoadsWithItsNotice)
{
    const QString latin = m_dir.writeFile(QStringLiteral("Latin.ttf"), kLatinFont);
    const QString everything = m_dir.writeFile(QStringLiteral("Everything.ttf"), kEverythingFont);
    const auto search = sources({everything});

    // No selected path means no bytes to load, and any earlier notice is cleared.
    const LoadedFontBytes system = runTask(loadSelectedFontBytes(search, std::nullopt, QStringLiteral("가")));
    EXPECT_FALSE(system.bytes);
    EXPECT_EQ(system.notice, FontNoticeUpdate::clear());

    const LoadedFontBytes covering = runTask(loadSelectedFontBytes(search, latin, QStringLiteral("Top secret")));
    EXPECT_EQ(covering.bytes, kLatinFont);
    EXPECT_EQ(covering.notice, FontNoticeUpdate::clear());

    // A readable font is returned even if it lacks some characters. The notice is kept, since the
    // search for the missing ones is a separate call.
    const LoadedFontBytes lacking = runTask(loadSelectedFontBytes(search, latin, QStringLiteral("Kim 김")));
    EXPECT_EQ(lacking.bytes, kLatinFont);
    EXPECT_EQ(lacking.notice, FontNoticeUpdate::keep());

    // A deleted file, or a path that names no regular font file, gets the first file covering the text.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.ttf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The device would supply bytes without end, so it must be refused before any attempt to read
    // it whole.
    for (const QString& missing : {m_dir.filePath(QStringLiteral("deleted.ttf")), fifo, QStringLiteral("/dev/zero")}) {
        const LoadedFontBytes standIn = runTask(loadSelectedFontBytes(search, missing, QStringLiteral("Kim 김")));
        EXPECT_EQ(standIn.bytes, kEverythingFont);
        EXPECT_EQ(standIn.notice, FontNoticeUpdate::set(QStringLiteral("선택한 글꼴 파일을 찾지 못해 Everything.ttf 파일을 사용합니다.")));
    }
}

TEST_F(FontFallbackTest, FallbackIsSoughtOnlyForTheMissingCharacters)
{
    const QString latin = m_dir.writeFile(QStringLiteral("Latin.ttf"), kLatinFont);
    const QString hangul = m_dir.writeFile(QStringLiteral("Hangul.ttf"), kHangulFont);
    const auto search = sources({hangul});
    const FontCoverage latinCoverage = loadFontCoverage(kLatinFont);

    const LoadedFontBytes found = runTask(findFallbackFontForText(search, latinCoverage, latin, QStringLiteral("Kim 김철\n")));
    EXPECT_EQ(found.bytes, kHangulFont); // covers 김 and 철 though not "Kim "
    EXPECT_EQ(found.notice, FontNoticeUpdate::set(QStringLiteral("선택 글꼴에 없는 문자는 Hangul.ttf 파일로 표시합니다.")));

    // Three reasons not to search: no character is missing, the coverage is unknown, or no font is
    // selected. The notice then stays as it was.
    for (const LoadedFontBytes& none : {runTask(findFallbackFontForText(search, latinCoverage, latin, QStringLiteral("Kim\n"))),
                                        runTask(findFallbackFontForText(search, std::nullopt, latin, QStringLiteral("김"))),
                                        runTask(findFallbackFontForText(search, latinCoverage, std::nullopt, QStringLiteral("김")))}) {
        EXPECT_FALSE(none.bytes);
        EXPECT_EQ(none.notice, FontNoticeUpdate::keep());
    }
    // 社 is missing from the selected font and from the only candidate, so the search fails instead
    // of returning a partial match.
    EXPECT_THROW(runTask(findFallbackFontForText(search, latinCoverage, latin, QStringLiteral("Kim 社"))), StateError);
}

TEST_F(FontFallbackTest, InstalledFallbackFilesCoverCjkText)
{
    // No candidates are filled in, so the defaults must lead to the installed Noto file.
    FontFallbackSources installed;
    const FoundFallbackFont found = runTask(searchFallbackFont(installed, QStringLiteral("대외비 社外秘 机密 ひらがな")));
    EXPECT_EQ(found.fileName, QStringLiteral("NotoSansCJK-Regular.ttc"));
}

TEST_F(FontFallbackTest, RecentFontBytesAreHandedOutAgainWhileTheFileIsUnchanged)
{
    const QString latin = m_dir.writeFile(QStringLiteral("Latin.ttf"), kLatinFont);
    const QString hangul = m_dir.writeFile(QStringLiteral("Hangul.ttf"), kHangulFont);
    const auto bytesCache = std::make_shared<FontBytesCache>();
    auto search = sources({hangul});
    search.bytesCache = bytesCache;

    const auto first = runTask(loadSelectedFontBytes(search, latin, QStringLiteral("Kim")));
    const auto second = runTask(loadSelectedFontBytes(search, latin, QStringLiteral("Kim")));
    ASSERT_TRUE(first.bytes && second.bytes);
    // Equal pointers show that both results share one buffer; comparing the contents would also
    // pass after a second read.
    EXPECT_EQ(first.bytes->constData(), second.bytes->constData());
    const auto fallbackA = runTask(searchFallbackFont(search, QStringLiteral("김")));
    const auto fallbackB = runTask(searchFallbackFont(search, QStringLiteral("김")));
    EXPECT_EQ(fallbackA.bytes.constData(), fallbackB.bytes.constData());
    // One entry per file: the selected font and the fallback go into the same cache.
    EXPECT_EQ(bytesCache->size(), 2);

    // The second group makes the file longer, so the change shows even if both writes get the same
    // modification time.
    const QByteArray rewritten = fontCovering({{0x20, 0x7E, 1}, {0x100, 0x17F, 96}});
    m_dir.writeFile(QStringLiteral("Latin.ttf"), rewritten); // a new size: a new file
    EXPECT_EQ(runTask(loadSelectedFontBytes(search, latin, QStringLiteral("Kim"))).bytes, rewritten);
}
