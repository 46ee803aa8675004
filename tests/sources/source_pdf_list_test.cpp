// The rows of the source list on real widgets, and which dropped files count.
#include "workspace/sources/dropped_files.h"
#include "workspace/sources/source_pdf_list.h"

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dorvalink::workspace;

namespace {

// Only URLs of local files count: of the four given, the web and the network share addresses drop
// out and the other two keep their order.
TEST(DroppedFiles, LocalFilesInTheOrderGivenOthersLeftOut)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/b/second.pdf"), QUrl("https://example.com/a.pdf"),
                  QUrl::fromLocalFile(QStringLiteral("/문서/첫 번째.PDF")), QUrl("smb://server/share/x.pdf")});
    EXPECT_EQ(droppedLocalFiles(&mime), QStringList({"/b/second.pdf", QStringLiteral("/문서/첫 번째.PDF")}));
    EXPECT_TRUE(carriesLocalFiles(&mime));

    QMimeData remoteOnly;
    remoteOnly.setUrls({QUrl("https://example.com/a.pdf")});
    EXPECT_FALSE(carriesLocalFiles(&remoteOnly));
    // Plain text that looks like a path carries no URL, so it yields no files.
    QMimeData text;
    text.setText("/a/b.pdf");
    EXPECT_TRUE(droppedLocalFiles(&text).isEmpty());
}

// Thirty rows of 48 pixels need about 1440 pixels while the widget is 400 high, so the list really
// scrolls and the late rows lie below the visible part.
class SourcePdfListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.resize(300, 400);
        QStringList paths;
        for (int i = 0; i < 30; ++i)
            paths.append(QStringLiteral("/docs/file %1.pdf").arg(i));
        // The model is given full paths but displays only the file's name without its extension,
        // as the check on row 3 shows.
        list.listModel()->setTexts(paths);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    SourcePdfList list;
};

// rowRect answers in viewport coordinates, so the scroll value is added to get a position in the
// content. With 2 pixels above the first row, row 7 starts at 2 + 48 * 7 = 338, and the offset 48
// * index brings a row to the top with that gap kept.
TEST_F(SourcePdfListTest, RowsAre46HighWithA2PixelGapSoIndexTimes48ReachesThem)
{
    for (int row : {0, 1, 7, 29})
        EXPECT_EQ(list.rowRect(row).top() + list.verticalScrollBar()->value(), 2 + 48 * row) << row;
    EXPECT_EQ(list.rowRect(3).height(), 46);
    EXPECT_EQ(list.listModel()->data(list.listModel()->index(3), Qt::DisplayRole), QStringLiteral("file 3"));
}

TEST_F(SourcePdfListTest, TheSelectedPathDrawsAsSelected)
{
    SourcePdfListModel* model = list.listModel();
    // Created before the first selection so that it counts each change. The first selection has no
    // earlier row to redraw and gives one signal; moving on gives two, one for the row left and
    // one for the row entered.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    model->setSelectedPath(QStringLiteral("/docs/file 4.pdf"));
    EXPECT_TRUE(model->data(model->index(4), SourcePdfListModel::kSelectedRole).toBool());
    model->setSelectedPath(QStringLiteral("/docs/file 5.pdf"));
    EXPECT_FALSE(model->data(model->index(4), SourcePdfListModel::kSelectedRole).toBool());
    EXPECT_EQ(changed.size(), 3); // row 4 on, row 4 off, row 5 on
}

// One remove button serves the whole list: it is hidden until the pointer is over a row, then it
// moves there, and removeRow tells which row it stands for.
TEST_F(SourcePdfListTest, ThePointerShowsTheRowsRemoveButtonAndAPressReportsTheRow)
{
    QSignalSpy pressed(&list, &SourcePdfList::rowPressed);
    QSignalSpy removed(&list, &SourcePdfList::removeRequested);
    EXPECT_FALSE(list.removeButton()->isVisible());

    const QPoint onRow2 = list.rowRect(2).center();
    QTest::mouseMove(list.viewport(), onRow2);
    // Waits instead of checking at once, because the move reaches the list through the event loop.
    QTRY_VERIFY(list.removeButton()->isVisible());
    EXPECT_EQ(list.removeRow(), 2);
    EXPECT_TRUE(list.rowRect(2).contains(list.removeButton()->geometry().center()));

    QTest::mouseClick(list.removeButton(), Qt::LeftButton);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].toInt(), 2);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.rowRect(5).center());
    // The spy has been listening since before the remove button was clicked, so a count of 1 also
    // shows that removing a row is not reported as a press on it.
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed[0][0].toInt(), 5);
    EXPECT_TRUE(list.hasFocus());
}

} // namespace
