// The bottom bar on real widgets over a screen state: its keys and height, the buttons' faces as the state
// changes, labels that fit (the export button grows with its label, the folder button cuts its own), and
// presses that reach the state's operations.
#include "bottom_bar/listed_work.h"

#include "export/test_pdfs.h"

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "workspace/bottom_bar/bar_button.h"
#include "workspace/bottom_bar/workspace_bottom_bar.h"
#include "workspace/control/export_controller.h"
#include "workspace/panel_slots.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::BarButton;
using workspace::WorkspaceConcern;

namespace {

class BottomBarWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.start();
        bar = std::make_unique<workspace::WorkspaceBottomBar>(workspace::bottomBarInputs(state()));
        bar->resize(900, 46);
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    }

    TestWorkspaceState& state() { return *fixture.state; }
    BarButton* folder() const { return bar->findChild<BarButton*>(QStringLiteral("workspace-output-folder")); }
    BarButton* exportButton() const { return bar->findChild<BarButton*>(QStringLiteral("workspace-export-button")); }

    // Two PDFs and three texts, told to the bar as the sources' change.
    void listWork()
    {
        test::listWork(state(), 2, 3);
        Q_EMIT state().changed(WorkspaceConcern::sources);
    }
    void layOut() { QCoreApplication::processEvents(); }
    // Runs an export of one real PDF that a processing limit stops; its dialog stays open until the test
    // closes it, so the export counts as running meanwhile.
    QCoro::Task<void> exportStoppedByALimit()
    {
        listWork();
        state().sourcePdfs().clear();
        state().sourcePdfs().listChecked({pdfs.writeFile(QStringLiteral("a.pdf"), pdfWithPages({QSizeF(200, 300)}))});
        setUpRecipe(state(), [](data::WatermarkSettings& recipe) { recipe.rasterizePages = false; });
        fixture.stampEngine.budget.maxPdfBytes = 64;
        fixture.chosenFolder = pdfs.path();
        fixture.dialogs->closeProgressWhenFinished = false;
        QCoro::Task<void> exporting = state().startExport();
        EXPECT_TRUE(settle([&] { return state().exportController().activity().limitStopped; }));
        return exporting;
    }

    WorkspaceFixture fixture;
    TempDir pdfs;
    std::unique_ptr<workspace::WorkspaceBottomBar> bar;
};

TEST_F(BottomBarWidget, ButtonsFollowTheState)
{
    EXPECT_EQ(bar->objectName(), QStringLiteral("workspace-bottom-bar"));
    EXPECT_EQ(bar->height(), 46);
    ASSERT_TRUE(folder() && exportButton());
    EXPECT_EQ(folder()->label(), QStringLiteral("미설정"));
    EXPECT_EQ(folder()->toolTip(), QStringLiteral("출력 폴더: 저장 위치를 아직 선택하지 않았습니다."));
    EXPECT_FALSE(exportButton()->isEnabled());
    EXPECT_EQ(exportButton()->iconName(), QStringLiteral("file_upload_outlined"));

    listWork();
    EXPECT_TRUE(exportButton()->isEnabled());
    EXPECT_TRUE(exportButton()->toolTip().endsWith(QStringLiteral("PDF 2개 × 문구 3개 = 결과 6개 / 500")));

    auto held = std::make_unique<HeldExport>(fixture);
    EXPECT_TRUE(exportButton()->isSpinnerShown());
    EXPECT_EQ(exportButton()->label(), QStringLiteral("0 / 6"));
    EXPECT_FALSE(exportButton()->isEnabled());
    EXPECT_FALSE(folder()->isEnabled());
    held.reset();

    QCoro::Task<void> stopped = exportStoppedByALimit();
    EXPECT_FALSE(exportButton()->isSpinnerShown());
    EXPECT_EQ(exportButton()->iconName(), QStringLiteral("warning_amber"));
    EXPECT_EQ(exportButton()->label(), QStringLiteral("생성이 중단됐어요"));

    fixture.dialogs->closeProgress();
    runTask(std::move(stopped));
    EXPECT_EQ(exportButton()->label(), QStringLiteral("내보내기"));
    EXPECT_TRUE(exportButton()->isEnabled());
    EXPECT_TRUE(folder()->isEnabled());
}

TEST_F(BottomBarWidget, LabelsFitTheirButtons)
{
    // The export button is never narrower than its whole label, in any face and language.
    shell::LocaleController english;
    english.setLocale(QLocale(QLocale::English));
    const shell::ScopedSettingsService<shell::LocaleController> scope(&english);
    QCoro::Task<void> stopped = exportStoppedByALimit();
    layOut();
    EXPECT_EQ(exportButton()->label(), QStringLiteral("Generation stopped"));
    EXPECT_EQ(exportButton()->shownLabel(), exportButton()->label());
    EXPECT_GE(exportButton()->width(), 108);
    EXPECT_EQ(exportButton()->height(), 34);

    // The folder button stays within 190 px and cuts its label in the middle, so the folder's own name
    // stays in sight; the tooltip has the whole path.
    const QString path = QStringLiteral("/home/user/Documents/Watermarked copies for the 2026 board");
    fixture.chooseOutputFolder(path);
    layOut();
    EXPECT_LE(folder()->width(), 190);
    const QString shown = folder()->shownLabel();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/")) && shown.endsWith(QStringLiteral("2026 board"))
                && shown.count(QChar(0x2026)) == 1)
        << shown.toStdString();
    EXPECT_EQ(folder()->toolTip(), QStringLiteral("Output folder: ") + path);
    // Text that is not a path loses its end instead.
    {
        const HeldFolderPanel picking(fixture);
        layOut();
        EXPECT_TRUE(folder()->shownLabel().startsWith(QStringLiteral("Opening folder"))) << folder()->shownLabel().toStdString();
        // Both buttons sit at the right end.
        EXPECT_EQ(exportButton()->geometry().right(), bar->width() - 1 - 12);
        EXPECT_EQ(folder()->geometry().right() + 4 + 1, exportButton()->geometry().left());
    }
    fixture.dialogs->closeProgress();
    runTask(std::move(stopped));
}

TEST_F(BottomBarWidget, PressesReachTheState)
{
    QTest::mouseClick(folder(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return fixture.folderPanelsOpened == 1 && !state().outputFolderPicker().isPickerOpen(); }));

    // A disabled export button does nothing; an enabled one starts the export, which first asks for a folder.
    QTest::mouseClick(exportButton(), Qt::LeftButton);
    EXPECT_FALSE(state().exportController().isRunning());
    EXPECT_EQ(fixture.folderPanelsOpened, 1);
    listWork();
    QTest::mouseClick(exportButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return fixture.folderPanelsOpened == 2 && !state().exportController().isRunning(); }));
}

} // namespace
