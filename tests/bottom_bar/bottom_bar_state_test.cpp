// What the bottom bar reads from the screen state: the size estimate and its warnings, the export button's
// faces and enabled states, and the tooltip's lines, in Korean and in the UI language.
#include "bottom_bar/listed_work.h"

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "support/temp_dir.h"
#include "workspace/bottom_bar/export_button_face.h"
#include "workspace/control/export_controller.h"
#include "workspace/document/workspace_document.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::ExportButtonFace;
using workspace::ExportButtonIcon;

namespace {

// Tooltip lines are compared whole, so this text and the one below must match the shown wording to
// the character.
constexpr auto kLargeLine = u"예상 결과가 20MB를 초과합니다. 대용량 작업입니다.";
constexpr auto kLimitLine = u"한 작업에서 생성할 PDF는 최대 500개입니다(PDF 수 × 선택한 워터마크 문구 수).";

// Uses the overload without an argument, which works from the state's own outlook. Tests that
// build an outlook by hand split that tooltip themselves.
QStringList tooltipLines(const workspace::WorkspaceScreenState& state)
{
    return state.exportButtonTooltip().split(QLatin1Char('\n'));
}

// Each row goes through exportOutlookOf and then into the tooltip, so flags and wording are
// checked on the same input. The estimate is source bytes times texts; the warnings weigh it
// against the free space and against 20 MiB.
TEST(BottomBarEstimate, SizeFreeSpaceAndTheirWarnings)
{
    const struct {
        const char* name;
        bool rasterize;
        // The total of all listed PDFs, not the size of one: three files of 1,000,000 bytes are
        // 3,000,000 here, and two texts make that 6,000,000. Nullopt is a size not measured yet.
        std::optional<qint64> sourceBytes;
        std::optional<qint64> freeBytes;
        int texts;
        std::optional<qint64> estimate;
        bool insufficient;
        // Also set when storage is insufficient, however small the estimate: 6,000,000 bytes
        // against 5,000,000 free counts as large although it is far below 20 MiB.
        bool large;
        const char16_t* firstLine;
    } cases[] = {
        {"rasterizing: no estimate", true, 3'000'000, 9'000'000'000, 2, std::nullopt, false, false,
         u"예상 파일 총 크기: 계산 중  ·  남은 저장 공간: 8.38 GB"},
        {"before the first refresh", false, std::nullopt, std::nullopt, 2, std::nullopt, false, false,
         u"예상 파일 총 크기: 계산 중  ·  남은 저장 공간: 계산 중"},
        {"three 1,000,000-byte PDFs, two texts", false, 3'000'000, std::nullopt, 2, 6'000'000, false, false,
         u"예상 파일 총 크기: 5.7 MB  ·  남은 저장 공간: 계산 중"},
        {"exactly 20 MiB is not large", false, 10'485'760, 1'000'000'000, 2, 20'971'520, false, false,
         u"예상 파일 총 크기: 20.0 MB  ·  남은 저장 공간: 953.7 MB"},
        {"a byte more is", false, 20'971'521, 1'000'000'000, 1, 20'971'521, false, true,
         u"예상 파일 총 크기: 20.0 MB  ·  남은 저장 공간: 953.7 MB"},
        {"free space below a small estimate", false, 3'000'000, 5'000'000, 2, 6'000'000, true, true,
         u"예상 파일 총 크기: 5.7 MB  ·  남은 저장 공간: 4.8 MB"},
        {"free space equal to the estimate", false, 3'000'000, 6'000'000, 2, 6'000'000, false, false,
         u"예상 파일 총 크기: 5.7 MB  ·  남은 저장 공간: 5.7 MB"},
        {"free space below a large estimate", false, 30'000'000, 40'000'000, 2, 60'000'000, true, true,
         u"예상 파일 총 크기: 57.2 MB  ·  남은 저장 공간: 38.1 MB"},
        {"no task text", false, 3'000'000, 1, 0, 0, false, false,
         u"예상 파일 총 크기: 0 KB  ·  남은 저장 공간: 1 KB"},
    };
    WorkspaceFixture f;
    auto& state = *f.state;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three PDFs in every row, so only the text count moves the tooltip's last line: two texts
        // give 3 × 2 = 6 outputs, none gives 0.
        const workspace::ExportOutlook outlook =
            workspace::exportOutlookOf(3, c.texts, c.rasterize, c.sourceBytes, c.freeBytes);
        EXPECT_EQ(outlook.estimatedBytes, c.estimate);
        EXPECT_EQ(outlook.storageInsufficient, c.insufficient);
        EXPECT_EQ(outlook.largeExport, c.large);
        const QStringList lines = state.exportButtonTooltip(outlook).split(QLatin1Char('\n'));
        // The text cannot tell 20,971,520 bytes from 20,971,521, as both read 20.0 MB; the edge of
        // the limit shows only in the flag checked above.
        EXPECT_EQ(lines.first(), QString::fromUtf16(c.firstLine));
        // Short storage is the status line's to tell; the large-export line stays out then.
        EXPECT_EQ(lines.contains(QString::fromUtf16(kLargeLine)), c.large && !c.insufficient);
        EXPECT_EQ(lines.last(), QStringLiteral("PDF 3개 × 문구 %1개 = 결과 %2개 / 500").arg(c.texts).arg(3 * c.texts));
    }
}

TEST(BottomBarEstimate, TheTaskCountIsReadLiveAndStaleIdsDoNotCount)
{
    WorkspaceFixture f;
    auto& state = *f.state;
    listWork(state, 2, 3);
    EXPECT_EQ(state.exportOutlook().plannedOutputs, 6);

    // Ids whose contacts are gone, and repeats, are not texts of the task.
    state.task().replaceLibraryAndTask(state.document().library(), {QStringLiteral("c0"), QStringLiteral("gone"), QStringLiteral("c0")});
    // Three ids were set, but "c0" counts once and "gone" has no contact, so one text is left and
    // 2 PDFs × 1 text plan 2 outputs.
    EXPECT_EQ(state.exportOutlook().textCount, 1);
    EXPECT_EQ(state.exportOutlook().plannedOutputs, 2);
    // The byte count already covers both PDFs, so it is multiplied by the one text and not by the
    // PDF count.
    EXPECT_EQ(workspace::exportOutlookOf(2, 1, false, 1'000, std::nullopt).estimatedBytes, 1'000);

    // A sum near the top of the range saturates instead of wrapping round into a small size.
    const workspace::ExportOutlook huge =
        workspace::exportOutlookOf(2, 4, false, std::numeric_limits<qint64>::max() / 2, std::nullopt);
    // Half the maximum is 2^62 - 1; times 4 that is 2^64 - 4, which would wrap to -4 in 64 bits
    // and pass for a tiny export.
    EXPECT_EQ(huge.estimatedBytes, std::numeric_limits<qint64>::max());
    EXPECT_TRUE(huge.largeExport);
}

TEST(BottomBarEstimate, ARefreshOnlyMeasuresFilesAndTheTooltipReadsNone)
{
    TempDir dir;
    // The content is no PDF at all; only the length matters to the estimate.
    const QString pdf = dir.writeFile(QStringLiteral("a.pdf"), QByteArray(1'500'000, 'x'));
    // Opening a pipe nobody writes to would never return: the refresh must take sizes without opening.
    const QString pipe = dir.filePath(QStringLiteral("pipe.pdf"));
    // An assertion, because without the pipe the path would be just another missing file and the
    // test would pass without proving that nothing is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    WorkspaceFixture f;
    f.start();
    auto& state = *f.state;
    // Lists no PDFs, only the two task texts; the three paths come from listChecked below, since
    // they must point into the temporary directory.
    listWork(state, 0, 2);
    state.sourcePdfs().listChecked({pdf, pipe, dir.filePath(QStringLiteral("gone.pdf"))});
    // A rasterizing export has no estimate, so with the option on the byte checks at the end would
    // have nothing to compare.
    setUpRecipe(state, [](data::WatermarkSettings& recipe) { recipe.rasterizePages = false; });
    runTask(state.refreshStorageEstimate());
    // Only the regular file counts: the pipe and the missing file add nothing, and neither makes
    // the whole estimate unknown.
    EXPECT_EQ(state.exportController().sourceBytesEstimate(), 1'500'000);

    // The sizes are those of the refresh: the tooltip and the warnings read no file.
    QFile::remove(pdf);
    // The file is gone by now, yet the remembered 1,500,000 bytes times two texts still give
    // 3,000,000, shown as 2.9 MB.
    EXPECT_EQ(state.exportOutlook().estimatedBytes, 3'000'000);
    EXPECT_EQ(tooltipLines(state).first(), QStringLiteral("예상 파일 총 크기: 2.9 MB  ·  남은 저장 공간: 계산 중"));
}

TEST(BottomBarExportButton, FacesAndEnabledStates)
{
    const QString exportLabel = QStringLiteral("내보내기");
    const QString stopped = QStringLiteral("생성이 중단됐어요");
    const struct {
        const char* name;
        // Passed on negated, as exportButtonFaceOf takes whether exporting is allowed, not whether
        // the view is local.
        bool localMode;
        int pdfs;
        int texts;
        bool exporting;
        // Outranks exporting: the last row has both set and one output saved, and the warning face
        // wins over the "1 / 6" count.
        bool limitStopped;
        int saved;
        // Compared as a whole, so a row fails on a wrong icon, label or enabled state alike.
        ExportButtonFace face;
    } cases[] = {
        {"ready", false, 2, 3, false, false, 0, {ExportButtonIcon::upload, exportLabel, true}},
        {"no PDF", false, 0, 3, false, false, 0, {ExportButtonIcon::upload, exportLabel, false}},
        {"no text", false, 2, 0, false, false, 0, {ExportButtonIcon::upload, exportLabel, false}},
        {"signed-out local view", true, 2, 3, false, false, 0, {ExportButtonIcon::upload, exportLabel, false}},
        {"over 500 outputs", false, 21, 24, false, false, 0, {ExportButtonIcon::upload, exportLabel, true}},
        {"export starting", false, 2, 3, true, false, 0, {ExportButtonIcon::progress, QStringLiteral("0 / 6"), false}},
        {"export counting", false, 2, 3, true, false, 3, {ExportButtonIcon::progress, QStringLiteral("3 / 6"), false}},
        {"stopped by a limit", false, 2, 3, true, true, 1, {ExportButtonIcon::warning, stopped, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rasterizing with no byte counts leaves the storage warnings out, so the faces depend on
        // the counts and the activity alone. In the row over the limit, 21 × 24 = 504 outputs
        // still leave the button enabled.
        const workspace::ExportOutlook outlook = workspace::exportOutlookOf(c.pdfs, c.texts, true, {}, {});
        EXPECT_EQ(workspace::exportButtonFaceOf(outlook, !c.localMode, {c.exporting, c.limitStopped, c.saved}), c.face);
    }
}

TEST(BottomBarExportButton, TooltipLinesInOrder)
{
    WorkspaceFixture f;
    auto& state = *f.state;
    // The state itself holds 20 × 25 = 500 outputs, exactly the limit, for the last check; the 504
    // outputs exist only in the outlook below.
    listWork(state, 20, 25);
    // 2,000,000 bytes × 24 texts are 48,000,000, over 20 MiB and well within the free space, so
    // the limit line and the large-export line both appear.
    const workspace::ExportOutlook over = workspace::exportOutlookOf(21, 24, false, 2'000'000, 10'000'000'000);
    EXPECT_EQ(state.exportButtonTooltip(over).split(QLatin1Char('\n')), QStringList({
                                       QStringLiteral("예상 파일 총 크기: 45.8 MB  ·  남은 저장 공간: 9.31 GB"),
                                       QString::fromUtf16(kLimitLine),
                                       QString::fromUtf16(kLargeLine),
                                       QStringLiteral("PDF 21개 × 문구 24개 = 결과 504개 / 500"),
                                   }));
    // Exactly 500 outputs carry no limit line.
    EXPECT_FALSE(tooltipLines(state).contains(QString::fromUtf16(kLimitLine)));
}

TEST(BottomBarExportButton, TextsFollowTheUiLanguage)
{
    // Declared before the scope that keeps its address, and both before the fixture, so
    // destruction runs the other way and the state never outlives its language.
    shell::LocaleController english;
    english.setLocale(QLocale(QLocale::English));
    const shell::ScopedSettingsService<shell::LocaleController> scope(&english);
    WorkspaceFixture f;
    auto& state = *f.state;
    listWork(state, 2, 3);
    const workspace::ExportOutlook outlook = workspace::exportOutlookOf(2, 3, true, std::nullopt, 5'000'000);
    // The unknown estimate is translated inside the line; the units are not.
    EXPECT_EQ(state.exportButtonTooltip(outlook).split(QLatin1Char('\n')), QStringList({QStringLiteral("Estimated total size: Calculating · Available storage: 4.8 MB"),
                                                QStringLiteral("PDFs: 2 × Texts: 3 = Outputs: 6 / 500")}));
    // Read from the state's own 2 × 3 work, while the stopped label below needs an activity passed
    // in by hand because no export runs here.
    EXPECT_EQ(state.exportButtonFace().label, QStringLiteral("Export"));
    EXPECT_EQ(workspace::exportButtonFaceOf(outlook, true, {true, true, 0}).label, QStringLiteral("Generation stopped"));

    EXPECT_EQ(state.outputFolderButtonLabel(), QStringLiteral("Not set"));
    EXPECT_EQ(state.outputFolderTooltip(), QStringLiteral("Output folder: You have not selected a save location yet."));
    f.start();
    f.chooseOutputFolder(QStringLiteral("/home/user/Documents/Watermarked copies for the 2026 board"));
    // The 58-unit path is over the limit of 34, so it keeps its first 15 and last 17 units around
    // the ellipsis, 33 in all. The tooltip below keeps the whole path.
    EXPECT_EQ(state.outputFolderButtonLabel(), QStringLiteral("/home/user/Docu…or the 2026 board"));
    EXPECT_EQ(state.outputFolderTooltip(),
              QStringLiteral("Output folder: /home/user/Documents/Watermarked copies for the 2026 board"));
}

} // namespace
