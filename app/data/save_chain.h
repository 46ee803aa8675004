#pragma once

// Saves of one kind that must not overlap: each job starts only after every job queued before it has
// finished, whether that one succeeded or failed. The order is the order of the calls.

#include "common/async.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <initializer_list>

namespace dorvalink::data {

class SaveChain {
public:
    using Job = std::function<QCoro::Task<void>()>;
    using FailureHandler = std::function<void(std::exception_ptr)>;

    SaveChain();

    // Runs `job` when its turn comes; its failure is raised to the caller and the chain goes on.
    QCoro::Task<void> run(Job job);
    // Runs `job` once the jobs queued before it on every one of `chains` have finished; none of those chains
    // starts a later job before this one has finished.
    static QCoro::Task<void> runOnAll(std::initializer_list<SaveChain*> chains, Job job);
    // Queues `job` and returns at once; a failure goes to `onFailure` and the chain goes on.
    void enqueue(Job job, FailureHandler onFailure);
    // Done when every job queued so far has finished.
    QCoro::Task<void> whenIdle() const;

private:
    // The end of the chain: settled when the last queued job has finished.
    SharedPromise<void> m_tail;
};

} // namespace dorvalink::data
