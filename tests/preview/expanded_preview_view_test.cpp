// The page viewer on the screen state with the real engine: small generated PDFs and corpus files, paging,
// a workspace change while a page is shown, the neighbouring PDFs' buttons, closing, and the pictures and
// the parse of its source it lets go of.
#include "engine/pdf_engine_client.h"
#include "shell/kit/dialog_layout.h"
#include "support/paged_pdf.h"
#include "support/temp_dir.h"
#include "support/widget_helpers.h"
#include "workspace/control/undo_redo_keys.h"
#include "workspace/panel_slots.h"
#include "workspace/preview/expanded_page_viewer.h"
#include "workspace/preview/expanded_preview_view.h"
#include "workspace/preview/zoomable_page_area.h"
#include "workspace/workspace_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::ExpandedPreviewView;

namespace {

class ExpandedPreviewViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        first = dir.writeFile("first.pdf", pagedPdf(1));
        second = dir.writeFile("second.pdf", pagedPdf(3));
        third = dir.writeFile("third.pdf", pagedPdf(2));
        fixture.start();
        // A library text to stamp: a start over an empty library leaves the contact editor empty.
        fixture.listPreviewable({first, second, third});
        if (ManualTimer* pause = fixture.armedPreviewPause())
            pause->fire();
    }
    void TearDown() override
    {
        view.reset();
        EXPECT_EQ(workspace::PagePicture::liveCount(), picturesBefore);
        EXPECT_TRUE(engineSettlesAt(0)) << "the closed viewer's parse stayed";
    }

    workspace::WorkspaceScreenState& state() { return *fixture.state; }
    void openOn(const QString& path)
    {
        state().previewView().setExpandedPath(path);
        view = std::make_unique<ExpandedPreviewView>(workspace::previewPanelInputs(state()));
        view->resize(600, 700);
        view->show();
    }
    template <typename T = QWidget>
    T* find(const QString& key) const
    {
        return view->findChild<T*>(key);
    }
    bool showsPage(int page) const
    {
        return settle([&] {
            QWidget* marker = find(QStringLiteral("expanded-rendered-page-%1").arg(page));
            return marker && marker->isVisible() && !view->viewer()->controller().isLoading();
        });
    }
    QString status() const { return view->viewer()->controller().statusText(); }
    // Puts another PDF (or none) in the viewer with the next rebuild.
    void expand(const std::optional<QString>& path)
    {
        state().previewView().setExpandedPath(path);
        state().onWorkspaceChanged();
    }

    // The engine's live handles and retained channels settle at `count` (a kept parse holds one of each).
    static bool engineSettlesAt(int count)
    {
        const auto& client = engine::PdfEngineClient::shared();
        return settle([&] { return client.routeCount() + client.retainedChannelCount() == count; });
    }

    TempDir dir;
    QString first, second, third;
    WorkspaceFixture fixture;
    const int picturesBefore = workspace::PagePicture::liveCount();
    std::unique_ptr<ExpandedPreviewView> view;
};

TEST_F(ExpandedPreviewViewTest, ShowsStampedPagesPagesThroughThemAndRemembersThePage)
{
    openOn(second);
    EXPECT_EQ(find<shell::PlainTextLine>(QStringLiteral("expanded-file-name"))->text(), QStringLiteral("second.pdf"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("pdf-output-mode"))->text(), QStringLiteral("이미지 PDF · 300 DPI"));
    ASSERT_TRUE(showsPage(0));
    EXPECT_TRUE(find(QStringLiteral("expanded-bitmap"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("expanded-page-count"))->text(), QStringLiteral("/ 3"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("expanded-page-number"))->width(), 37);
    EXPECT_FALSE(find(QStringLiteral("expanded-page-previous"))->isEnabled());

    QTest::mouseClick(find<QToolButton>(QStringLiteral("expanded-page-next")), Qt::LeftButton);
    ASSERT_TRUE(showsPage(1));
    EXPECT_EQ(state().previewView().viewerPageOf(second), 1);
    EXPECT_EQ(status(), QStringLiteral("선택한 페이지 · 최종 결과"));

    // Any workspace change is a new revision: the page stays, the old picture shows until the new one.
    state().onWorkspaceChanged();
    EXPECT_EQ(status(), QStringLiteral("이전 결과 · 2페이지 · 갱신 중…"));
    EXPECT_TRUE(find(QStringLiteral("expanded-rendered-page-1"))->isVisible());
    ASSERT_TRUE(showsPage(1));
    EXPECT_TRUE(view->viewer()->controller().isShownPageCurrent());

    // Escape closes; opening the same PDF again shows the remembered page.
    workspace::UndoRedoKeyContext escape;
    escape.key = Qt::Key_Escape;
    state().previewView().setHoverSide(1);
    ASSERT_TRUE(state().handleScreenKey(escape));
    EXPECT_FALSE(state().previewView().expandedPath());
    EXPECT_EQ(state().previewView().hoverSide(), 0);
    EXPECT_EQ(view->viewer(), nullptr);
    EXPECT_EQ(workspace::PagePicture::liveCount(), picturesBefore);
    expand(second);
    ASSERT_TRUE(showsPage(1));
}

TEST_F(ExpandedPreviewViewTest, TheNeighbouringPdfButtonsFollowThePointerAndTheEndsOfTheList)
{
    openOn(first);
    ASSERT_TRUE(showsPage(0));
    const int areaWidth = view->viewerArea()->width();
    // Moves the pointer over the page at `x` of the viewer's area.
    const auto moveTo = [&](int x) {
        QWidget* page = view->viewer()->pageArea();
        QTest::mouseMove(page, page->mapFrom(view->viewerArea(), QPoint(x, 100)));
    };

    // A move to where the pointer already is sends nothing: start from the middle.
    moveTo(areaWidth / 2);
    EXPECT_EQ(state().previewView().hoverSide(), 0);
    moveTo(10);
    EXPECT_EQ(state().previewView().hoverSide(), -1);
    EXPECT_FALSE(find(QStringLiteral("preview-previous"))->isVisible()); // the first PDF has none before it
    moveTo(areaWidth - 10);
    EXPECT_EQ(state().previewView().hoverSide(), 1);
    auto* next = find<QToolButton>(QStringLiteral("preview-next"));
    ASSERT_TRUE(next->isVisible());

    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return state().previewView().expandedPath() == second; }));
    EXPECT_EQ(state().sourcePdfs().selectedPath(), second);
    ASSERT_NE(find(QStringLiteral("expanded-pages-") + second), nullptr);
    EXPECT_EQ(find(QStringLiteral("expanded-pages-") + first), nullptr);
    ASSERT_TRUE(showsPage(0));
    moveTo(10);
    EXPECT_TRUE(find(QStringLiteral("preview-previous"))->isVisible()); // the second has one
}

TEST_F(ExpandedPreviewViewTest, OpensProtectedFilesWithTheirPasswordAndNamesWhatCannotBeOpened)
{
    const QString locked = QStringLiteral(DORVALINK_CORPUS_DIR "/enc-aes128-user-1234.pdf");
    fixture.listSources({locked}, {{locked, QStringLiteral("1234")}});
    openOn(locked);
    ASSERT_TRUE(showsPage(0));

    // Listed again under another password.
    expand(std::nullopt);
    state().sourcePdfs().remove(3);
    fixture.listSources({locked}, {{locked, QStringLiteral("4321")}});
    expand(locked);
    ASSERT_TRUE(settle([&] { return view->viewer()->controller().errorText().has_value(); }));
    EXPECT_EQ(status(), QStringLiteral("페이지를 열지 못했습니다."));
    EXPECT_TRUE(find(QStringLiteral("expanded-preview-status"))->toolTip().contains(QStringLiteral("password"),
                                                                                     Qt::CaseInsensitive));

    const QString damaged = QStringLiteral(DORVALINK_CORPUS_DIR "/broken-header-only.pdf");
    expand(damaged);
    ASSERT_TRUE(settle([&] { return view->viewer()->controller().errorText().has_value(); }));
    EXPECT_FALSE(view->viewer()->controller().shownPage());
    EXPECT_EQ(status(), QStringLiteral("페이지를 열지 못했습니다."));
}

TEST_F(ExpandedPreviewViewTest, KeepsItsSourceParsedUntilItClosesOrTheSourceIsRemoved)
{
    openOn(second);
    ASSERT_TRUE(showsPage(0));
    view->viewer()->controller().loadPage(2);
    ASSERT_TRUE(showsPage(2));
    EXPECT_TRUE(engineSettlesAt(2)) << "the viewer keeps one parse of its source between pages";

    expand(std::nullopt);
    EXPECT_TRUE(engineSettlesAt(0)) << "the closed viewer's parse stayed";

    expand(second);
    ASSERT_TRUE(showsPage(2));
    EXPECT_TRUE(engineSettlesAt(2));
    state().sourcePdfs().remove(1);
    ASSERT_FALSE(state().previewView().expandedPath());
    EXPECT_TRUE(engineSettlesAt(0)) << "the removed source's parse stayed";
}

} // namespace
