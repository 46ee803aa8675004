// The text list model follows a new list with the smallest change: views keep their place.
#include "shell/kit/text_list_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using dorvalink::shell::TextListModel;

namespace {

TEST(TextListModel, ReportsOnlyWhatChanged)
{
    TextListModel model;
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    // The first fill happens before the spies exist, so the counts below cover the later changes
    // only.
    model.setTexts(lines);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // One line differs, so a single dataChanged is expected whose first and last index are both
    // row 20.
    lines[20] += "x";
    model.setTexts(lines);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 20);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 20);

    lines.insert(10, "new");
    model.setTexts(lines);
    ASSERT_EQ(inserted.size(), 1);
    // rowsInserted and rowsRemoved carry the parent, then the first row, then the last, hence the
    // indices 1 and 2.
    EXPECT_EQ(inserted[0][1].toInt(), 10);

    lines.remove(3, 2);
    model.setTexts(lines);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 3);
    EXPECT_EQ(removed[0][2].toInt(), 4);

    // The list went from 40 to 41 and then to 39 lines, so the two new ones become rows 39 and 40,
    // reported as one insertion.
    lines << "appended 1" << "appended 2";
    model.setTexts(lines);
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[1][1].toInt(), 39);
    EXPECT_EQ(inserted[1][2].toInt(), 40);
    EXPECT_EQ(model.texts(), lines);

    // Even a list that shares nothing with the old one must arrive without a model reset, which
    // would make views lose their place.
    model.setTexts({"a", "b"});
    EXPECT_EQ(model.texts(), QStringList({"a", "b"}));
    EXPECT_EQ(reset.size(), 0);
}

TEST(TextListModel, InsertsAndRemovesTheRowsItIsToldWithinItsBounds)
{
    TextListModel model;
    model.setTexts({"a", "d"});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    model.insertTexts(1, {"b", "c"});
    model.insertTexts(9, {"e"});
    // An empty list inserts nothing and sends no signal, which keeps the count at two.
    model.insertTexts(0, {});
    EXPECT_EQ(model.texts(), QStringList({"a", "b", "c", "d", "e"}));
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(inserted[1][1].toInt(), 4) << "a first past the end appends";

    // Ranges are cut to the rows that exist. With five rows, 3..9 becomes 3..4. With three left,
    // 5..6 lies outside and sends no signal. Last, -2..0 becomes 0..0 and removes "a".
    model.removeTexts(3, 9);
    model.removeTexts(5, 6);
    model.removeTexts(-2, 0);
    EXPECT_EQ(model.texts(), QStringList({"b", "c"}));
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[0][1].toInt(), 3);
    EXPECT_EQ(removed[0][2].toInt(), 4);
    EXPECT_EQ(removed[1][1].toInt(), 0);
    EXPECT_EQ(removed[1][2].toInt(), 0);
}

} // namespace
