/*
 * Runs coroutines to their end from plain test code and checks that values and exceptions come
 * through, for runTask and for SharedPromise with waiters arriving before or after the result.
 */
#include "support/run_task.h"

#include "common/async.h"

#include <gtest/gtest.h>

#include <stdexcept>

using dorvalink::test::runTask;

namespace {

QCoro::Task<int> answerAfterAWait()
{
    co_await dorvalink::delayFor(std::chrono::milliseconds(5));
    co_return 42;
}

QCoro::Task<void> failAfterAWait()
{
    // Suspending first makes the throw happen after the coroutine has been resumed, not during the
    // call that creates it.
    co_await dorvalink::yieldToEventLoop();
    throw std::runtime_error("boom");
}

} // namespace

TEST(RunTaskTest, ReturnsTheValueOrRethrowsTheError)
{
    EXPECT_EQ(runTask(answerAfterAWait()), 42);
    EXPECT_THROW(runTask(failAfterAWait()), std::runtime_error);
}

TEST(SharedPromiseTest, EveryWaiterGetsTheOneResult)
{
    dorvalink::SharedPromise<int> promise;
    int sum = 0;
    // The right side of += is evaluated first, so sum is read after the resume and the two waiters
    // add up to 5 + 5 = 10.
    auto waiter = [&]() -> QCoro::Task<void> { sum += co_await promise; };
    auto first = waiter();
    auto second = waiter();
    EXPECT_EQ(sum, 0);
    promise.resolve(5);
    promise.resolve(7);  // ignored: the first result wins
    EXPECT_EQ(sum, 10);
    EXPECT_EQ(runTask([&]() -> QCoro::Task<int> { co_return co_await promise; }()), 5);
}

TEST(SharedPromiseTest, ErrorsReachEveryWaiter)
{
    dorvalink::SharedPromise<void> promise;
    auto awaitIt = [&]() -> QCoro::Task<void> { co_await promise; };
    // The promise is rejected before anyone waits, and the stored error is thrown again for each
    // later waiter.
    promise.reject(std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_THROW(runTask(awaitIt()), std::runtime_error);
    EXPECT_THROW(runTask(awaitIt()), std::runtime_error);
}
