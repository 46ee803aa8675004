// Texts shown in at most a few lines.
#include "shell/kit/clamped_text_label.h"
#include "shell/kit/text_size.h"

#include <gtest/gtest.h>

using dorvalink::shell::ClampedTextLabel;

namespace {

TEST(ClampedTextLabel, WrapsKeepsLineBreaksAndCutsTheLastLine)
{
    ClampedTextLabel label(3);
    const int width = label.fontMetrics().horizontalAdvance(QStringLiteral("aaaa bbbb cccc"));

    label.setText(QStringLiteral("short"));
    EXPECT_EQ(label.visibleLines(width), QStringList({"short"}));
    EXPECT_EQ(label.heightForWidth(width), label.fontMetrics().lineSpacing());

    label.setText(QStringLiteral("one\ntwo"));
    EXPECT_EQ(label.visibleLines(width), QStringList({"one", "two"}));

    label.setText(QStringLiteral("l1\nl2\nl3\nl4 is cut"));
    const QStringList cut = label.visibleLines(width);
    ASSERT_EQ(cut.size(), 3);
    EXPECT_EQ(cut.mid(0, 2), QStringList({"l1", "l2"}));
    EXPECT_TRUE(cut[2].startsWith(QStringLiteral("l3"))) << cut[2].toStdString();
    EXPECT_TRUE(cut[2].endsWith(QChar(0x2026))) << cut[2].toStdString();
    EXPECT_EQ(label.heightForWidth(width), 3 * label.fontMetrics().lineSpacing());

    label.setText(QString(20'000, u'가'));
    EXPECT_EQ(label.visibleLines(width).size(), 3);
    for (const QString& line : label.visibleLines(width))
        EXPECT_LE(label.fontMetrics().horizontalAdvance(line), width);
}

// Laid out at the width it asks for, a label shows its whole text on one line: a width rounded down cut
// the last word off a short chip such as "Saved group: 영업팀".
TEST(ClampedTextLabel, ItsPreferredWidthHoldsTheWholeText)
{
    for (const double size : {12.0, 13.0, 14.5}) {
        for (const QString& text : {QStringLiteral("Saved group: 영업팀"), QStringLiteral("저장 그룹: 영업팀"),
                                    QStringLiteral("Illicit fill-ins"), QStringLiteral("ı í ì î ï")}) {
            ClampedTextLabel label(1);
            dorvalink::shell::setTextSize(&label, size);
            label.setText(text);
            EXPECT_EQ(label.visibleLines(label.sizeHint().width()), QStringList({text}))
                << size << " " << text.toStdString();
        }
    }
}

} // namespace
