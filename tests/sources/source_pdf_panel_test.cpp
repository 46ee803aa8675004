// The source list panel on real widgets over a screen state's document and source controller: the empty
// invitation, the list, the header's buttons, and files dragged onto it.
#include "platform/host_channels.h"
#include "support/paged_pdf.h"
#include "support/temp_dir.h"
#include "workspace/control/export_controller.h"
#include "workspace/control/source_pdf_controller.h"
#include "workspace/control/workspace_history_controller.h"
#include "workspace/document/workspace_document.h"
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

// Builds the panel on the document, source controller and export controller of a started
// workspace, so a click or drop passes through the same objects as on the screen and comes back as
// changed rows.
class SourcePdfPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.start();
        panel = std::make_unique<SourcePdfPanel>(fixture.state->document(), sources(),
                                                 fixture.state->exportController());
        panel->resize(320, 480);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    QString count() const { return panel->findChild<QLabel*>("source-pdf-count")->text(); }
    workspace::SourcePdfController& sources() { return fixture.state->sourcePdfs(); }
    // Reads the document while rows reads the widget's model. Comparing the two shows that the
    // panel follows the document.
    const QStringList& listed() const { return fixture.state->document().sources().paths(); }
    QStringList rows() const { return panel->list()->listModel()->texts(); }

    // Sends a drag of these URLs over the body; returns whether it was accepted.
    bool dragOver(const QList<QUrl>& urls)
    {
        // The data is a member because an event holds only a pointer to it, and drop sends the
        // same data again after this function has returned.
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Sent straight to the body, so no real drag by the window system is needed and the
        // accepted flag can be read at once.
        QCoreApplication::sendEvent(panel->body(), &enter);
        return enter.isAccepted();
    }
    // Drops what the last dragOver carried, so it needs that call before it.
    void drop()
    {
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel->body(), &dropped);
    }

    TempDir dir;
    WorkspaceFixture fixture;
    // Declared after the fixture, so the panel is destroyed first and does not outlive the
    // document and controllers it was given.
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
    // Answers the pick with one file and counts the requests, so that a click which opened the
    // picker twice would be noticed.
    fixture.channels.setHandler(QString::fromLatin1(platform::kFolderPickerChannel),
                                [&](platform::MethodCall) -> QCoro::Task<platform::MethodReply> {
                                    ++picks;
                                    co_return platform::MethodReply::success(QVariantList{file});
                                });
    // The click lands in the middle of the empty view and not on the add button, so the view
    // itself must start the pick.
    QTest::mouseClick(panel->emptyView(), Qt::LeftButton, Qt::NoModifier, panel->emptyView()->rect().center());
    ASSERT_TRUE(settle([&] { return !listed().isEmpty(); }));
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(panel->list()->isVisible());
    EXPECT_EQ(count(), QStringLiteral("1"));
    EXPECT_TRUE(panel->clearButton()->isEnabled());
    EXPECT_EQ(panel->list()->listModel()->selectedPath(), file);

    // During an export the add and clear buttons rest; a row's remove button still works.
    fixture.answerFolderPanel();
    fixture.state->task().addWatermarkTextsToTask({QStringLiteral("Anna")});
    // Not finished by hand, so the export runs on through the remaining checks.
    const HeldExport exporting(fixture);
    const QString second = dir.writeFile("b.pdf", pagedPdf(1));
    // Lists the path directly, without the opening check an add makes, so the row is there on the
    // next line.
    sources().listChecked({second});
    sources().select(second);
    EXPECT_FALSE(panel->addButton()->isEnabled());
    EXPECT_FALSE(panel->clearButton()->isEnabled());
    EXPECT_EQ(panel->list()->listModel()->selectedPath(), second);
    // Emits the list's own signal in place of a real click, because the button is shown only under
    // the pointer. Row 0 is the first file, so the second one remains.
    Q_EMIT panel->list()->removeRequested(0);
    EXPECT_EQ(listed(), QStringList({second}));
    EXPECT_EQ(rows(), listed());
    EXPECT_EQ(count(), QStringLiteral("1"));
}

TEST_F(SourcePdfPanelTest, ARowPressSelectsAndFocusesTheList)
{
    const QString a = dir.writeFile("a.pdf", pagedPdf(1));
    const QString b = dir.writeFile("b.pdf", pagedPdf(1));
    // The add selects the first file, so the click on row 1 has to change the selection.
    runTask(sources().add({a, b}));
    QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, Qt::NoModifier, panel->list()->rowRect(1).center());
    EXPECT_EQ(sources().selectedPath(), b);
    EXPECT_EQ(panel->list()->listModel()->selectedPath(), b);
    // This is the focus the arrow keys depend on, so a pressed row can be left with the keyboard
    // at once.
    EXPECT_TRUE(sources().listFocus().hasFocus());
}

TEST_F(SourcePdfPanelTest, AHistoryStepPutsTheRowsBackAndMovesASelectionThatLeft)
{
    const QString a = dir.writeFile("a.pdf", pagedPdf(1));
    const QString b = dir.writeFile("b.pdf", pagedPdf(1));
    // Two separate adds make two history steps; one add of both files would be undone in a single
    // step.
    runTask(sources().add({a}));
    runTask(sources().add({b}));
    sources().select(b);

    // False steps back and true steps forward. This step takes away the second file, which is
    // selected, so the selection has to move to the one that remains.
    runTask(fixture.state->historyController().applyUndoRedo(false));
    EXPECT_EQ(rows(), QStringList({a}));
    EXPECT_EQ(count(), QStringLiteral("1"));
    EXPECT_EQ(sources().selectedPath(), a);
    EXPECT_EQ(panel->list()->listModel()->selectedPath(), a);

    runTask(fixture.state->historyController().applyUndoRedo(false));
    EXPECT_TRUE(panel->emptyView()->isVisible());
    EXPECT_FALSE(panel->clearButton()->isEnabled());
    // The first step forward brings back the first file, which becomes the selection of the empty
    // list. The second adds the other file and leaves that selection alone.
    runTask(fixture.state->historyController().applyUndoRedo(true));
    runTask(fixture.state->historyController().applyUndoRedo(true));
    EXPECT_EQ(rows(), QStringList({a, b}));
    EXPECT_EQ(sources().selectedPath(), a) << "a listed selection stays";
}

TEST_F(SourcePdfPanelTest, LocalFilesDroppedAreAddedInOrderAndTheHoverShowsMeanwhile)
{
    const QString a = dir.writeFile("a.pdf", pagedPdf(1));
    const QString b = dir.writeFile("b.pdf", pagedPdf(2));

    // With no local file among the URLs the drag is refused, and the panel must not show that it
    // would take it.
    EXPECT_FALSE(dragOver({QUrl("https://example.com/x.pdf")})) << "remote files are not taken";
    EXPECT_FALSE(sources().isDropHovering());

    const QString first = dir.writeFile("c.pdf", pagedPdf(1));
    // One file is listed beforehand to show that dropped files go after the existing rows.
    sources().listChecked({first});
    fixture.state->task().addWatermarkTextsToTask({QStringLiteral("Anna")});
    const HeldExport exporting(fixture); // drops are taken during an export too
    // One local file is enough for the drag to be accepted. The web address between the two is
    // left out, and the order of the drag is kept, not the order of the names.
    ASSERT_TRUE(dragOver({QUrl::fromLocalFile(b), QUrl("https://example.com/x.pdf"), QUrl::fromLocalFile(a)}));
    EXPECT_TRUE(sources().isDropHovering());
    // The coloured border is the visible side of the hover state and must come and go with it.
    EXPECT_TRUE(panel->body()->styleSheet().contains(QStringLiteral("2px solid #feb71b")));
    drop();
    EXPECT_FALSE(sources().isDropHovering());
    EXPECT_FALSE(panel->body()->styleSheet().contains(QStringLiteral("#feb71b")));
    // The drop only starts the add; each file is opened before it is listed, so the rows arrive a
    // little later.
    ASSERT_TRUE(settle([&] { return listed().size() == 3; }));
    EXPECT_EQ(listed(), QStringList({first, b, a}));
    EXPECT_EQ(rows(), listed());

    ASSERT_TRUE(dragOver({QUrl::fromLocalFile(a)}));
    QDragLeaveEvent leave;
    // Leaving without a drop has to end the hover too, or the border would stay after the files
    // were carried away.
    QCoreApplication::sendEvent(panel->body(), &leave);
    EXPECT_FALSE(sources().isDropHovering());
}

} // namespace
