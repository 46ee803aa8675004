#pragma once

// A preview service whose runs a test holds open and answers at will, and the screen state set up around
// it: real files listed, a contact shown, the screen's real preview scheduler on timers the test fires.

#include "common/async.h"
#include "support/temp_dir.h"
#include "workspace/preview/preview_service.h"
#include "workspace/workspace_fixture.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace dorvalink::test {

inline engine::PreviewResult pictureResult(QColor colour = Qt::white)
{
    engine::PreviewResult result;
    result.pngBytes = pagePng(colour);
    result.aspectRatio = 70.0 / 99.0;
    return result;
}

inline engine::PreviewResult errorResult(const QString& text)
{
    engine::PreviewResult result;
    result.errorText = text;
    return result;
}

class HeldPreviewService : public workspace::PreviewService {
public:
    struct Run {
        QString path;
        engine::PreviewStampRequest request;
        engine::CancellationCheck isCancelled;
        SharedPromise<engine::PreviewResult> answer;
    };

    QCoro::Task<engine::PreviewResult> stampFirstPage(engine::PreviewStampRequest request, QString path,
                                                      engine::CancellationCheck isCancelled,
                                                      engine::EngineCancelGroupPtr) override
    {
        auto run = std::make_shared<Run>(Run{path, std::move(request), std::move(isCancelled), {}});
        runs.push_back(run);
        if (failure)
            throw std::runtime_error(failure->toStdString());
        if (autoAnswer)
            run->answer.resolve(autoAnswer(*run));
        const engine::PreviewResult result = co_await run->answer;
        co_return result;
    }

    QCoro::Task<engine::PreviewResult> renderViewerPage(engine::PreviewStampRequest, QString, int,
                                                        engine::CancellationCheck, engine::EngineCancelGroupPtr,
                                                        engine::ViewerSourceKeeperPtr) override
    {
        co_return errorResult(QStringLiteral("not used here"));
    }

    QCoro::Task<int> countPdfPages(QString, std::optional<QString>) override { co_return 1; }

    Run& last() { return *runs.back(); }
    // Answers every run still open, so no loop is left waiting when a test ends.
    void releaseAll()
    {
        for (const auto& run : runs)
            run->answer.resolve(errorResult(QStringLiteral("released")));
    }
    // Answers the newest run.
    void answer(const engine::PreviewResult& result) { last().answer.resolve(result); }

    std::vector<std::shared_ptr<Run>> runs;
    // Answers every run at once when set.
    std::function<engine::PreviewResult(const Run&)> autoAnswer;
    // Every run throws this (the loop itself fails) when set.
    std::optional<QString> failure;
};

// The screen state with the held service, the shown contact "CONFIDENTIAL" and `count` real PDFs listed
// (their bytes do not matter: the service never reads them).
struct PreviewFixture {
    explicit PreviewFixture(int count = 3)
        : service(std::make_shared<HeldPreviewService>()),
          workspace(emptyWorkspaceStore(), {}, [this](workspace::WorkspaceServices& services) {
              services.previewService = service;
          })
    {
        workspace.start();
        const data::WatermarkContact shown = contactOf(QStringLiteral("shown"), QStringLiteral("CONFIDENTIAL"));
        state().task().replaceLibraryAndTask(data::ContactLibrary({shown}, {}), {});
        state().task().showContactInEditor(shown);
        QStringList paths;
        for (int index = 0; index < count; ++index)
            paths.append(dir.writeFile(QStringLiteral("doc-%1.pdf").arg(index), "%PDF-1.4\n"));
        // Each test starts from an idle loop: the pause the listing armed is let go without a run.
        state().sourcePdfs().listChecked(paths);
        if (ManualTimer* pause = workspace.armedPreviewPause())
            pause->stop();
    }

    // The screen goes first; the runs it left open then end without touching it.
    ~PreviewFixture()
    {
        workspace.state.reset();
        service->releaseAll();
    }

    TestWorkspaceState& state() { return *workspace.state; }
    workspace::PreviewScheduler& scheduler() { return workspace.state->previewScheduler(); }
    QString path(int index) const { return workspace.state->document().sources().paths().at(index); }
    // Lets the loop keep what it was given (its picture is decoded on a worker).
    bool settleGeneration(int generation)
    {
        return settle([&] { return scheduler().keptCount() >= generation; });
    }
    bool settleIdle()
    {
        return settle([&] { return !scheduler().isRunning(); });
    }
    // The preview pause as it runs out (it must be armed).
    void endPause()
    {
        ManualTimer* pause = workspace.armedPreviewPause();
        ASSERT_TRUE(pause);
        pause->fire();
    }

    TempDir dir;
    std::shared_ptr<HeldPreviewService> service;
    WorkspaceFixture workspace;
};

} // namespace dorvalink::test
