// The document's source list: which rows an edit reports, and that a password only ever comes with its row.
#include "workspace/document/source_pdfs.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using dorvalink::workspace::SourcePdfs;

namespace {

TEST(SourcePdfs, AppendsOnlyNewPathsWithTheirPasswordsAndReportsTheNewRows)
{
    SourcePdfs sources;
    QSignalSpy inserted(&sources, &SourcePdfs::rowsInserted);

    EXPECT_TRUE(sources.append({"/a.pdf", "/b.pdf"}, {{"/b.pdf", "first"}}));
    // A listed path keeps its password; a path twice in one call is listed once; a password without a new
    // row is dropped.
    EXPECT_TRUE(sources.append({"/b.pdf", "/c.pdf", "/c.pdf"}, {{"/b.pdf", "second"}, {"/x.pdf", "stray"}}));
    EXPECT_FALSE(sources.append({"/a.pdf"}));

    EXPECT_EQ(sources.paths(), QStringList({"/a.pdf", "/b.pdf", "/c.pdf"}));
    EXPECT_EQ(sources.passwords(), (QMap<QString, QString>{{"/b.pdf", "first"}}));
    EXPECT_EQ(sources.passwordOf("/b.pdf"), QStringLiteral("first"));
    EXPECT_EQ(sources.passwordOf("/a.pdf"), std::nullopt);
    EXPECT_EQ(inserted, QList<QVariantList>({{0, 1}, {2, 2}}));
}

TEST(SourcePdfs, RemovalClearingAndReplacingSayWhatWentAndNothingWhenNothingChanged)
{
    SourcePdfs sources;
    sources.append({"/a.pdf", "/b.pdf", "/c.pdf"}, {{"/b.pdf", "pw"}});
    QSignalSpy removed(&sources, &SourcePdfs::rowsRemoved);
    QSignalSpy reset(&sources, &SourcePdfs::listReset);

    EXPECT_FALSE(sources.removeAt(3));
    EXPECT_FALSE(sources.removeAt(-1));
    EXPECT_TRUE(sources.removeAt(1));
    EXPECT_TRUE(sources.passwords().isEmpty()) << "the password leaves with its row";

    sources.replace({"/a.pdf", "/c.pdf"}, {});
    EXPECT_EQ(reset.size(), 0) << "the same list is no change";
    sources.replace({"/c.pdf"}, {{"/c.pdf", "pw"}});
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(sources.passwordOf("/c.pdf"), QStringLiteral("pw"));

    sources.clear();
    sources.clear();
    EXPECT_TRUE(sources.isEmpty());
    EXPECT_EQ(removed, QList<QVariantList>({{1, 1}, {0, 0}}));
}

} // namespace
