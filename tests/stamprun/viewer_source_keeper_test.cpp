// The page viewer's kept parse: every page of one viewer is written out of one parse of the source, the
// pictures are those of a render that parses the source itself, and the parse goes when the keeper lets go,
// when the file changes and when another password is asked for.
#include "engine/run/preview_stamp.h"
#include "engine/run/viewer_source_keeper.h"

#include "stamprun_fixtures.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using dorvalink::test::runTask;

namespace {

PreviewStampRequest request(std::optional<QString> password = std::nullopt)
{
    PreviewStampRequest made;
    made.text = QStringLiteral("Viewer 보기");
    made.recipe = data::defaultWatermarkSettings();
    made.sourcePassword = std::move(password);
    return made;
}

PdfEngineClient& client() { return PdfEngineClient::shared(); }

// One page rendered, with how many opens it sent to the engine.
struct CountedPage {
    PreviewResult result;
    int opens = 0;
};

CountedPage render(const QString& path, int page, const ViewerSourceKeeperPtr& keeper,
                   std::optional<QString> password = std::nullopt)
{
    const int before = client().openRequestCount();
    PreviewResult result = runTask(renderViewerPage(PdfStampEngine{}, request(std::move(password)), path, page, {},
                                                    nullptr, keeper));
    return CountedPage{std::move(result), client().openRequestCount() - before};
}

// Disposals finish on their own: the event loop turns until the engine holds `count` handles.
bool engineHoldsSoon(int count)
{
    const QDeadlineTimer deadline(10'000);
    while (test::liveEngineHandles() != count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return test::liveEngineHandles() == count;
}

struct VisitCase {
    const char* file;
    std::optional<QString> password;
    std::vector<int> pages; // in the order the viewer shows them
};

} // namespace

TEST(ViewerSourceKeeper, PagesWrittenOutOfTheKeptParseLookAsWhenTheSourceIsParsedForEach)
{
    const VisitCase cases[] = {
        {"rotate-odd-values-16p-annots.pdf", std::nullopt, {5, 0, 11, 5}},
        {"boxes-nonzero-origin-3p.pdf", std::nullopt, {2, 0, 2}},
        {"rotate-inherited-90.pdf", std::nullopt, {0, 0}},
        {"form-irs-f1040-7rev.pdf", std::nullopt, {1, 0}},
        {"enc-aes256-user-view.pdf", QStringLiteral("view"), {29, 3}},
    };
    for (const VisitCase& visit : cases) {
        SCOPED_TRACE(visit.file);
        const QString path = test::corpusFile(visit.file);
        const auto keeper = std::make_shared<ViewerSourceKeeper>();
        for (int page : visit.pages) {
            SCOPED_TRACE(page);
            const CountedPage kept = render(path, page, keeper, visit.password);
            const CountedPage fresh = render(path, page, nullptr, visit.password);
            ASSERT_TRUE(kept.result.pngBytes) << kept.result.errorText.value_or("").toStdString();
            ASSERT_TRUE(fresh.result.pngBytes) << fresh.result.errorText.value_or("").toStdString();
            EXPECT_EQ(*kept.result.pngBytes, *fresh.result.pngBytes) << "the kept parse changed the picture";
            EXPECT_TRUE(keeper->holdsParse());
        }
        keeper->release();
        EXPECT_TRUE(engineHoldsSoon(0)) << "a page's editors or the kept parse stayed in the engine";
    }
}

TEST(ViewerSourceKeeper, OnlyTheViewersFirstPageParsesTheSource)
{
    const QString path = test::corpusFile("text-14p-tracemonkey.pdf");
    const auto keeper = std::make_shared<ViewerSourceKeeper>();
    const CountedPage first = render(path, 3, keeper);
    const CountedPage second = render(path, 9, keeper);
    const CountedPage third = render(path, 0, keeper);
    const CountedPage unkept = render(path, 9, nullptr);
    ASSERT_TRUE(first.result.pngBytes && second.result.pngBytes && third.result.pngBytes && unkept.result.pngBytes);
    EXPECT_EQ(first.opens, unkept.opens) << "the first page parses the source as a render without a keeper does";
    EXPECT_LT(second.opens, first.opens) << "a later page parsed the source again";
    EXPECT_EQ(third.opens, second.opens);
    // Between pages the engine holds the kept parse only: its handle and its source's channel.
    EXPECT_TRUE(engineHoldsSoon(2));

    const CountedPage outside = render(path, 14, keeper);
    EXPECT_TRUE(outside.result.errorText.value_or("").startsWith("RangeError"));
    EXPECT_EQ(render(path, 1, keeper).opens, second.opens) << "a page outside the book let the parse go";

    keeper->release();
    EXPECT_FALSE(keeper->holdsParse());
    EXPECT_TRUE(engineHoldsSoon(0));
}

TEST(ViewerSourceKeeper, AChangedFileOrPasswordIsParsedAgainAndTheKeepersEndLetsGo)
{
    test::TempDir dir;
    const QString path = dir.writeFile("source.pdf", test::makePdf({{612, 792}, {612, 792}}));
    auto keeper = std::make_shared<ViewerSourceKeeper>();
    const CountedPage first = render(path, 1, keeper);
    ASSERT_TRUE(first.result.pngBytes);
    EXPECT_DOUBLE_EQ(first.result.aspectRatio, 1200.0 / 1552.0);
    const int keptPage = render(path, 0, keeper).opens;

    // A new version of the file (another size): its pages, not the kept ones, and one parse of it.
    dir.writeFile("source.pdf", test::makePdf({{842, 595}, {842, 595}, {842, 595}}));
    const CountedPage changed = render(path, 1, keeper);
    ASSERT_TRUE(changed.result.pngBytes);
    EXPECT_DOUBLE_EQ(changed.result.aspectRatio, 1200.0 / 847.0);
    EXPECT_EQ(changed.opens, first.opens);
    EXPECT_EQ(render(path, 2, keeper).opens, keptPage);
    EXPECT_TRUE(engineHoldsSoon(2)) << "the parse of the old version is still held";

    const QString locked = test::corpusFile("enc-aes128-user-1234.pdf");
    EXPECT_TRUE(render(locked, 0, keeper, QStringLiteral("1234")).result.pngBytes);
    const CountedPage wrong = render(locked, 0, keeper, QStringLiteral("4321"));
    EXPECT_FALSE(wrong.result.pngBytes) << "a kept parse answered for another password";
    EXPECT_FALSE(keeper->holdsParse());
    EXPECT_TRUE(render(locked, 0, keeper, QStringLiteral("1234")).result.pngBytes);

    keeper.reset();
    EXPECT_TRUE(engineHoldsSoon(0)) << "the keeper went without letting its parse go";
}
