#pragma once

// One job at a time where only the newest request counts. Taking a turn supersedes every turn taken
// before it: their cancel checks answer "stop", and one still waiting for its start never runs. Jobs run
// in the order their turns were taken, each after the one before has ended.

#include "common/async.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>

namespace dorvalink::workspace {

class PreviewLane {
public:
    struct Turn {
        int number = 0;
    };

    PreviewLane();

    // The newest turn; every one taken before is superseded.
    Turn take();
    // Supersedes every turn taken so far.
    void supersede();
    // The owner of `turn` leaves: it is superseded unless a newer one was taken meanwhile.
    void withdraw(Turn turn);
    bool isNewest(Turn turn) const { return m_newest->load() == turn.number; }
    // True once `turn` is superseded; it may be asked after the lane is gone (it then answers "stop" only
    // for a superseded turn).
    std::function<bool()> cancelCheckFor(Turn turn) const;
    // Runs `job` once every job queued before it has ended, unless `turn` is superseded by then.
    QCoro::Task<void> runInTurn(Turn turn, std::function<QCoro::Task<void>()> job);

private:
    std::shared_ptr<std::atomic<int>> m_newest = std::make_shared<std::atomic<int>>(0);
    // Settles when the last job queued has ended.
    SharedPromise<void> m_lastJob;
};

} // namespace dorvalink::workspace
