// The preview loop through the real engine on PDFs nobody here wrote: a plain file, an encrypted one with
// its password, one with a wrong password and a damaged one, side by side in one grid.

#include "workspace/services/workspace_services.h"
#include "workspace/workspace_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

QString corpus(const char* name)
{
    return QDir(QStringLiteral(DORVALINK_CORPUS_DIR)).filePath(QString::fromLatin1(name));
}

} // namespace

TEST(PreviewEndToEnd, CorpusPdfsGivePicturesOrTheirFailures)
{
    // No fake previews here: the screen's engine makes them.
    WorkspaceFixture workspace(emptyWorkspaceStore(), {},
                               [](workspace::WorkspaceServices& services) { services.previewService = nullptr; });
    workspace.start();
    auto& state = *workspace.state;
    const auto& scheduler = state.previewScheduler();
    const data::WatermarkContact shown = contactOf(QStringLiteral("shown"), QStringLiteral("대외비 CONFIDENTIAL"));
    state.task().replaceLibraryAndTask(data::ContactLibrary({shown}, {}), {});
    state.task().showContactInEditor(shown);

    const QString plain = corpus("text-1p-libreoffice-writer.pdf");
    const QString encrypted = corpus("enc-aes128-user-1234.pdf");
    const QString wrongPassword = corpus("enc-rc4-128-user-libreoffice.pdf");
    const QString damaged = corpus("broken-header-only.pdf");
    ASSERT_TRUE(QFileInfo::exists(plain) && QFileInfo::exists(damaged)) << DORVALINK_CORPUS_DIR;
    workspace.listSources({plain, encrypted, wrongPassword, damaged},
                          {{encrypted, QStringLiteral("1234")}, {wrongPassword, QStringLiteral("not the password")}});
    state.previewView().gridScroll().setPosition(0, 2000); // every cell in view; this starts the loop

    ASSERT_TRUE(QTest::qWaitFor([&] { return !scheduler.isRunning() && scheduler.keptCount() == 4; }, 120'000));

    for (const QString& path : {plain, encrypted}) {
        const auto shown = state.previewScheduler().shownPreview(path);
        ASSERT_TRUE(shown) << path.toStdString();
        EXPECT_FALSE(shown->errorText) << shown->errorText.value_or(QString()).toStdString();
        ASSERT_TRUE(shown->picture);
        EXPECT_FALSE(shown->picture->isNull());
        EXPECT_GT(shown->aspectRatio, 0);
    }
    EXPECT_NEAR(state.previewScheduler().shownPreview(plain)->aspectRatio, 595.304 / 841.89, 0.01);
    const auto refused = state.previewScheduler().shownPreview(wrongPassword);
    ASSERT_TRUE(refused && refused->errorText);
    EXPECT_TRUE(refused->errorText->contains(QStringLiteral("password"), Qt::CaseInsensitive))
        << refused->errorText->toStdString();
    const auto broken = state.previewScheduler().shownPreview(damaged);
    ASSERT_TRUE(broken && broken->errorText);
    EXPECT_FALSE(broken->errorText->isEmpty());
    // Under another text the pictures stay as last good ones while they are made again; failures do not.
    state.task().editorText().setText(QStringLiteral("DRAFT"));
    EXPECT_TRUE(state.previewScheduler().isShowingStale(plain) && state.previewScheduler().isShowingStale(encrypted));
    EXPECT_FALSE(state.previewScheduler().shownPreview(wrongPassword) || state.previewScheduler().shownPreview(damaged));
}
