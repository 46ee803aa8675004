/*
 * Orders jobs with two values: a counter holding the newest turn's number, and a promise for the
 * end of the last queued job. A turn is current while the counter equals its number, so raising
 * the counter supersedes it.
 */
#include "workspace/control/preview_lane.h"

namespace dorvalink::workspace {

PreviewLane::PreviewLane()
{
    m_lastJob.resolve();
}

PreviewLane::Turn PreviewLane::take()
{
    return Turn{m_newest->fetch_add(1) + 1};
}

void PreviewLane::supersede()
{
    m_newest->fetch_add(1);
}

void PreviewLane::withdraw(Turn turn)
{
    // With turn 5 the newest, the counter goes to 6; if turn 7 was taken meanwhile, it stays 7.
    int expected = turn.number;
    m_newest->compare_exchange_strong(expected, turn.number + 1);
}

std::function<bool()> PreviewLane::cancelCheckFor(Turn turn) const
{
    return [newest = m_newest, number = turn.number] { return newest->load() != number; };
}

QCoro::Task<void> PreviewLane::runInTurn(Turn turn, std::function<QCoro::Task<void>()> job)
{
    // The lane may go while this job waits: only the values copied here are used after the wait.
    const std::shared_ptr<std::atomic<int>> newest = m_newest;
    const SharedPromise<void> previous = m_lastJob;
    SharedPromise<void> mine;
    // Replaced before the wait, so a job queued meanwhile lines up behind this one.
    m_lastJob = mine;
    co_await previous;
    std::exception_ptr failure;
    if (newest->load() == turn.number) {
        try {
            QCoro::Task<void> running = job();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Resolved for a skipped or failed job too, or those behind it would wait for ever.
    mine.resolve();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace dorvalink::workspace
