#include "data/save_chain.h"

#include <vector>

namespace dorvalink::data {

namespace {

// Everything a queued job needs travels in its own frame, so a job still runs (and the chain still moves
// on) when the owner of the chain has gone.
QCoro::Task<void> runAfter(std::vector<SharedPromise<void>> previous, SharedPromise<void> finished,
                           SaveChain::Job job)
{
    for (const auto& earlier : previous)
        co_await earlier;
    try {
        co_await job();
    } catch (...) {
        finished.resolve();
        throw;
    }
    finished.resolve();
}

QCoro::Task<void> reportFailure(QCoro::Task<void> run, SaveChain::FailureHandler onFailure)
{
    try {
        co_await std::move(run);
    } catch (...) {
        onFailure(std::current_exception());
    }
}

QCoro::Task<void> waitFor(SharedPromise<void> promise) { co_await promise; }

} // namespace

SaveChain::SaveChain() { m_tail.resolve(); }

QCoro::Task<void> SaveChain::run(Job job) { return runOnAll({this}, std::move(job)); }

QCoro::Task<void> SaveChain::runOnAll(std::initializer_list<SaveChain*> chains, Job job)
{
    SharedPromise<void> finished;
    std::vector<SharedPromise<void>> previous;
    for (SaveChain* chain : chains)
        previous.push_back(std::exchange(chain->m_tail, finished));
    return runAfter(std::move(previous), std::move(finished), std::move(job));
}

void SaveChain::enqueue(Job job, FailureHandler onFailure)
{
    reportFailure(run(std::move(job)), std::move(onFailure));
}

QCoro::Task<void> SaveChain::whenIdle() const { return waitFor(m_tail); }

} // namespace dorvalink::data
