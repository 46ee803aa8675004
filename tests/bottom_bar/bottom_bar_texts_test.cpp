// The bottom bar's texts as pure functions: byte sizes at every unit boundary, and the folder label's cut,
// which must never split a surrogate pair.
#include "workspace/bottom_bar/byte_size_text.h"
#include "workspace/bottom_bar/folder_path_label.h"

#include <gtest/gtest.h>

using dorvalink::workspace::abbreviateFolderPath;
using dorvalink::workspace::formatByteSize;

namespace {

TEST(ByteSizeText, EachUnitWithItsRoundingAndBoundaries)
{
    const struct {
        std::optional<qint64> bytes;
        const char16_t* text;
    } cases[] = {
        {std::nullopt, u"계산 중"},
        {0, u"0 KB"},
        {1, u"1 KB"},               // kilobytes round up
        {1024, u"1 KB"},
        {1025, u"2 KB"},
        {1'048'575, u"1024 KB"},    // the last size in kilobytes
        {1'048'576, u"1.0 MB"},
        {6'000'000, u"5.7 MB"},     // three 1,000,000-byte PDFs × two texts
        {20'971'520, u"20.0 MB"},
        {1'073'741'823, u"1024.0 MB"},
        {1'073'741'824, u"1.00 GB"},
        {5'368'709'120, u"5.00 GB"},
        {1'610'612'736, u"1.50 GB"},
        {-5, u"0 KB"},              // never a negative size
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatByteSize(c.bytes), QString::fromUtf16(c.text)) << (c.bytes ? *c.bytes : -1);
}

TEST(FolderPathLabel, ShortPathsWholeLongOnesHeadEllipsisTail)
{
    const QString path34 = QStringLiteral("/home/user/Documents/output-034abc"); // 34 units
    ASSERT_EQ(path34.size(), 34);
    EXPECT_EQ(abbreviateFolderPath(path34), path34);
    EXPECT_EQ(abbreviateFolderPath(QString()), QString());

    const QString path35 = path34 + QLatin1Char('d');
    const QString cut = abbreviateFolderPath(path35);
    EXPECT_EQ(cut, path35.left(15) + QChar(0x2026) + path35.right(17));
    EXPECT_EQ(cut.size(), 33);

    const QString korean = QStringLiteral("/home/사용자/문서/워터마크 결과물/2026년 상반기 계약서 배포본");
    EXPECT_EQ(abbreviateFolderPath(korean), korean.left(15) + QStringLiteral("…") + korean.right(17));
}

TEST(FolderPathLabel, ACutNeverSplitsASurrogatePair)
{
    const QString emoji = QStringLiteral("📁"); // two UTF-16 units
    // The pair would straddle the head's end (units 14 and 15) or the tail's start.
    const QString atHead = QString(14, u'a') + emoji + QString(30, u'b');
    const QString atTail = QString(30, u'a') + emoji + QString(16, u'b');
    const QString inside = QString(5, u'a') + emoji + QString(22, u'c') + emoji + QString(5, u'b');

    const struct {
        QString path;
        QString label;
    } cases[] = {
        {atHead, QString(14, u'a') + QStringLiteral("…") + QString(17, u'b')},
        {atTail, QString(15, u'a') + QStringLiteral("…") + QString(16, u'b')},
        {inside, inside.left(15) + QStringLiteral("…") + inside.right(17)},
    };
    for (const auto& c : cases) {
        const QString label = abbreviateFolderPath(c.path);
        EXPECT_EQ(label, c.label) << c.path.toStdString();
        EXPECT_TRUE(label.isValidUtf16()) << c.path.toStdString();
    }
}

} // namespace
