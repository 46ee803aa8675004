// The source list panel on real widgets over a screen state: the empty invitation, the list, the header's
// buttons, and files dragged onto it.
#include "platform/host_channels.h"
#include "support/paged_pdf.h"
#include "support/temp_dir.h"
#include "workspace/sources/source_pdf_list.h"
#include "workspace/sources/source_pdf_panel.h"
#include "workspace/workspace_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::SourcePdfPanel;

namespace {

class SourcePdfPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.start();
        panel = std::make_unique<SourcePdfPanel>(*fixture.state);
        panel->resize(320, 480);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    QString count() const { return panel->findChild<QLabel*>("source-pdf-count")->text(); }

    // Sends a drag of these URLs over the body; returns whether it was accepted.
    bool dragOver(const QList<QUrl>& urls)
    {
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel->body(), &enter);
        return enter.isAccepted();
    }
    void drop()
    {
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel->body(), &dropped);
    }

    TempDir dir;
    WorkspaceFixture fixture;
    std::unique_ptr<SourcePdfPanel> panel;
    QMimeData mime;
};

TEST_F(SourcePdfPanelTest, EmptyItInvitesAPickAndListedItShowsTheRows)
{
    EXPECT_EQ(panel->objectName(), QStringLiteral("workspace-pdf-panel"));
    EXPECT_TRUE(panel->emptyView()->isVisible());
    EXPECT_EQ(count(), QStringLiteral("0"));
    EXPECT_TRUE(panel->addButton()->isEnabled());
    EXPECT_FALSE(panel->clearButton()->isEnabled());

    const QString file = dir.writeFile("a.pdf", pagedPdf(1));
    int picks = 0;
    fixture.channels.setHandler(QString::fromLatin1(platform::kFolderPickerChannel),
                                [&](platform::MethodCall) -> QCoro::Task<platform::MethodReply> {
                                    ++picks;
                                    co_return platform::MethodReply::success(QVariantList{file});
                                });
    QTest::mouseClick(panel->emptyView(), Qt::LeftButton, Qt::NoModifier, panel->emptyView()->rect().center());
    ASSERT_TRUE(settle([&] { return !fixture.state->sourcePdfPaths.isEmpty(); }));
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(panel->list()->isVisible());
    EXPECT_EQ(count(), QStringLiteral("1"));
    EXPECT_TRUE(panel->clearButton()->isEnabled());
    EXPECT_EQ(panel->list()->listModel()->selectedPath(), file);

    // During an export the add and clear buttons rest; a row's remove button still works.
    fixture.answerFolderPanel();
    fixture.state->task().addWatermarkTextsToTask({QStringLiteral("Anna")});
    const HeldExport exporting(fixture);
    fixture.state->sourcePdfPaths.append(dir.writeFile("b.pdf", pagedPdf(1)));
    fixture.state->selectSourcePdf(fixture.state->sourcePdfPaths.at(1));
    EXPECT_FALSE(panel->addButton()->isEnabled());
    EXPECT_FALSE(panel->clearButton()->isEnabled());
    Q_EMIT panel->list()->removeRequested(0);
    EXPECT_EQ(fixture.state->sourcePdfPaths.size(), 1);
    EXPECT_EQ(count(), QStringLiteral("1"));
}

TEST_F(SourcePdfPanelTest, ARowPressSelectsAndFocusesTheList)
{
    const QString a = dir.writeFile("a.pdf", pagedPdf(1));
    const QString b = dir.writeFile("b.pdf", pagedPdf(1));
    runTask(fixture.state->addSourcePdfs({a, b}));
    QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, Qt::NoModifier, panel->list()->rowRect(1).center());
    EXPECT_EQ(fixture.state->selectedPdfPath, b);
    EXPECT_TRUE(fixture.state->pdfListFocus.hasFocus());
}

TEST_F(SourcePdfPanelTest, LocalFilesDroppedAreAddedInOrderAndTheHoverShowsMeanwhile)
{
    const QString a = dir.writeFile("a.pdf", pagedPdf(1));
    const QString b = dir.writeFile("b.pdf", pagedPdf(2));

    EXPECT_FALSE(dragOver({QUrl("https://example.com/x.pdf")})) << "remote files are not taken";
    EXPECT_FALSE(fixture.state->isPdfDropHovering);

    const QString listed = dir.writeFile("c.pdf", pagedPdf(1));
    fixture.state->sourcePdfPaths.append(listed);
    fixture.state->task().addWatermarkTextsToTask({QStringLiteral("Anna")});
    const HeldExport exporting(fixture); // drops are taken during an export too
    ASSERT_TRUE(dragOver({QUrl::fromLocalFile(b), QUrl("https://example.com/x.pdf"), QUrl::fromLocalFile(a)}));
    EXPECT_TRUE(fixture.state->isPdfDropHovering);
    EXPECT_TRUE(panel->body()->styleSheet().contains(QStringLiteral("2px solid #feb71b")));
    drop();
    EXPECT_FALSE(fixture.state->isPdfDropHovering);
    ASSERT_TRUE(settle([&] { return fixture.state->sourcePdfPaths.size() == 3; }));
    EXPECT_EQ(fixture.state->sourcePdfPaths, QStringList({listed, b, a}));

    ASSERT_TRUE(dragOver({QUrl::fromLocalFile(a)}));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(panel->body(), &leave);
    EXPECT_FALSE(fixture.state->isPdfDropHovering);
}

} // namespace
