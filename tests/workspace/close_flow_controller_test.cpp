// The close flow's controller on its own, over fake inputs that log what it asks of the screen: the order of
// the quitting's steps, and a screen that goes while the recipe question is open.
#include "support/run_task.h"
#include "workspace/control/close_flow_controller.h"
#include "workspace/services/text_workspace_dialogs.h"
#include "workspace/workspace_fixture.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using workspace::RecipeChangesChoice;

namespace {

// Text dialogs whose recipe question can be held open until the test answers it.
class HeldQuestionDialogs : public workspace::TextWorkspaceDialogs {
public:
    // While held is set, the question waits before it reaches the base class, which records the
    // recipe's name and gives the scripted answer. Copies of a SharedPromise share one state, so
    // resolving the test's own copy lets this one go on.
    QCoro::Task<std::optional<RecipeChangesChoice>> askRecipeChanges(QString recipeName) override
    {
        if (held) {
            const SharedPromise<void> gate = *held;
            co_await SharedPromise<void>(gate);
        }
        QCoro::Task<std::optional<RecipeChangesChoice>> asking = TextWorkspaceDialogs::askRecipeChanges(recipeName);
        co_return co_await std::move(asking);
    }

    std::optional<SharedPromise<void>> held;
};

// The closures capture this, so the fixture must stay where it was built. The flow is declared
// last and destroyed first, while the window, the log and the flag its inputs refer to still
// exist.
struct CloseFlowFixture {
    CloseFlowFixture()
    {
        workspace::CloseFlowInputs inputs;
        inputs.window = &window;
        inputs.dialogs = dialogs;
        // Read again at each call, so a test can let the screen go in the middle of a flow.
        inputs.isAlive = [this] { return alive; };
        inputs.isExporting = [] { return false; };
        // Already resolved, so a flow that waits for the export's end is not held up.
        inputs.stopExportForClose = [] {
            SharedPromise<void> ended;
            ended.resolve();
            return ended;
        };
        inputs.closeExportDialog = [this] { log.append(QStringLiteral("export dialog closed")); };
        inputs.modifiedRecipeName = [this] { return modifiedRecipe; };
        inputs.updateActiveRecipe = [this] { return logged(QStringLiteral("recipe updated"), true); };
        inputs.saveAsNewRecipe = [this] { return logged(QStringLiteral("recipe saved as new"), true); };
        inputs.quittingBegan = [this] { log.append(QStringLiteral("previews and timers stopped")); };
        inputs.closeFailed = [this] { log.append(QStringLiteral("previews resumed")); };
        inputs.settlePendingWrites = [this]() -> QCoro::Task<void> {
            log.append(QStringLiteral("writes settled"));
            co_return;
        };
        inputs.showMessage = [this](QString text) -> QCoro::Task<void> {
            log.append(QStringLiteral("message: ") + text);
            co_return;
        };
        inputs.describeError = [](std::exception_ptr) { return QStringLiteral("failed"); };
        // Work started without a waiting caller is kept here, and finishDetached runs it to its
        // end so that a test can check the finished log.
        inputs.runDetached = [this](QCoro::Task<void> task) { detached.push_back(std::move(task)); };
        window.onDestroy = [this] { log.append(QStringLiteral("window destroyed")); };
        flow = std::make_unique<workspace::CloseFlowController>(std::move(inputs));
    }

    QCoro::Task<bool> logged(QString entry, bool answer)
    {
        log.append(entry);
        co_return answer;
    }
    void finishDetached()
    {
        for (QCoro::Task<void>& task : detached)
            runTask(std::move(task));
        detached.clear();
    }

    FakeWindow window;
    std::shared_ptr<HeldQuestionDialogs> dialogs = std::make_shared<HeldQuestionDialogs>();
    bool alive = true;
    std::optional<QString> modifiedRecipe;
    QStringList log;
    std::vector<QCoro::Task<void>> detached;
    std::unique_ptr<workspace::CloseFlowController> flow;
};

} // namespace

TEST(CloseFlowController, QuittingStopsWorkSettlesTheWritesThenDestroysTheWindow)
{
    CloseFlowFixture f;
    f.modifiedRecipe = QStringLiteral("Draft");
    f.dialogs->recipeAnswers = {RecipeChangesChoice::update};
    QSignalSpy closing(f.flow.get(), &workspace::CloseFlowController::closingChanged);
    f.flow->requestClose();
    f.finishDetached();
    // The recipe comes first, so that the settling afterwards can cover its write, and the window
    // goes last, once the writes are done.
    EXPECT_EQ(f.log, (QStringList{QStringLiteral("recipe updated"), QStringLiteral("previews and timers stopped"),
                                  QStringLiteral("writes settled"), QStringLiteral("export dialog closed"),
                                  QStringLiteral("window destroyed")}));
    EXPECT_EQ(f.dialogs->recipeQuestions, QStringList{QStringLiteral("Draft")});
    EXPECT_TRUE(f.flow->isQuitting());
    EXPECT_FALSE(f.flow->isClosing());
    EXPECT_EQ(closing.count(), 2) << "closing began and ended";
}

TEST(CloseFlowController, AScreenGoneWhileTheQuestionIsOpenKeepsTheRecipeAndTheWindow)
{
    // Even discard, which writes nothing, must not go on to close: with the screen gone, the
    // answer no longer counts, whatever it is.
    for (const RecipeChangesChoice answer :
         {RecipeChangesChoice::update, RecipeChangesChoice::saveAsNew, RecipeChangesChoice::discard}) {
        CloseFlowFixture f;
        f.modifiedRecipe = QStringLiteral("Draft");
        f.dialogs->recipeAnswers = {answer};
        SharedPromise<void> answered;
        f.dialogs->held = answered;
        // A QCoro task starts running when it is called, so the flow is already waiting at the
        // held question here. The screen goes next, then the answer arrives, and runTask takes the
        // flow to its end.
        QCoro::Task<void> closing = f.flow->handleCloseRequest();
        f.alive = false;
        answered.resolve();
        runTask(std::move(closing));
        // An empty log proves that neither a recipe was written nor the previews were stopped on
        // the way.
        EXPECT_TRUE(f.log.isEmpty()) << f.log.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(f.window.destroyCalls, 0);
        EXPECT_FALSE(f.flow->isQuitting());
    }
}
