#include <zub/reactive/blocking_pool.hpp>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "thread_test_support.hpp"

namespace {

using namespace std::chrono_literals;
using zub::BlockingError;
using zub::BlockingTask;
using zub::reactive::BlockingPool;
using zub::testing::CountingWaker;
using zub::testing::eventually;
using zub::testing::Gate;

// Starts real named threads, counting starts and refusing once its allowance is used up.
struct CountingStarter {
    explicit CountingStarter(int allowed = -1)
        : allowed(std::make_shared<std::atomic<int>>(allowed))
    {
    }
    zub::reactive::ThreadStarter starter() const
    {
        return [allowed = allowed, started = started, refused = refused](
                   const char* name, std::function<void()> body) {
            if (allowed->load() == 0) {
                refused->fetch_add(1);
                return zub::reactive::ThreadStart(
                    zub::Err { zub::reactive::ThreadStartError { EAGAIN, "refused" } });
            }
            if (allowed->load() > 0)
                allowed->fetch_sub(1);
            started->fetch_add(1);
            return zub::reactive::start_named_thread(name, std::move(body));
        };
    }
    std::shared_ptr<std::atomic<int>> allowed;
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> refused = std::make_shared<std::atomic<int>>(0);
};

// Polls a task from this (non-executor) thread until it is ready.
template <class T> typename BlockingTask<T>::Output wait_for(BlockingTask<T>& task)
{
    CountingWaker waker;
    std::optional<typename BlockingTask<T>::Output> out;
    EXPECT_TRUE(eventually([&] { return (out = task.poll(waker.waker)).has_value(); }));
    if (!out)
        return zub::Err { BlockingError::NeverRan };
    return std::move(*out);
}

struct LimitCase {
    const char* name;
    std::optional<unsigned> parallelism;
    unsigned max_threads;
};

class BlockingPoolLimit : public ::testing::TestWithParam<LimitCase> { };

TEST_P(BlockingPoolLimit, WorkerLimitIsParallelismClampedToFourThroughThirtyTwo)
{
    EXPECT_EQ(BlockingPool::max_threads_for(GetParam().parallelism), GetParam().max_threads);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockingPoolLimit,
    ::testing::Values(LimitCase { "unknown", std::nullopt, 4 }, LimitCase { "zero", 0u, 4 },
        LimitCase { "one", 1u, 4 }, LimitCase { "two", 2u, 4 }, LimitCase { "four", 4u, 4 },
        LimitCase { "eight", 8u, 8 }, LimitCase { "thirty_two", 32u, 32 },
        LimitCase { "thirty_three", 33u, 32 }, LimitCase { "sixty_four", 64u, 32 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockingPool, ParallelismCountsOnlyTheCpusTheThreadMayUse)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 3)
        GTEST_SKIP() << "needs at least three CPUs to tell a restricted mask apart";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    std::optional<unsigned> seen;
    std::thread restricted([&] {
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof two, &two), 0);
        seen = zub::reactive::available_parallelism();
    });
    restricted.join();
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(zub::reactive::available_parallelism(), static_cast<unsigned>(CPU_COUNT(&all)));
}

TEST(BlockingPool, FirstJobStartsExactlyOneWorker)
{
    CountingStarter counting;
    BlockingPool pool(4, counting.starter());
    EXPECT_EQ(pool.threads(), 0u);
    auto task = pool.run([] { return 42; });
    auto result = wait_for(task);
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(result.value(), 42);
    EXPECT_EQ(counting.started->load(), 1);
    EXPECT_EQ(pool.threads(), 1u);
}

TEST(BlockingPool, FiveJobsAtOnceStartFourWorkersAndTheFifthWaitsForAFreeOne)
{
    CountingStarter counting;
    BlockingPool pool(4, counting.starter());
    Gate gate;
    std::atomic<int> running { 0 };
    std::vector<BlockingTask<std::thread::id>> tasks;
    for (int i = 0; i < 5; ++i) {
        tasks.push_back(pool.run([&] {
            running.fetch_add(1);
            gate.wait();
            return std::this_thread::get_id();
        }));
    }
    ASSERT_TRUE(eventually([&] { return running.load() == 4; }));
    std::this_thread::sleep_for(20ms); // room for a fifth worker, were one wrongly started
    EXPECT_EQ(running.load(), 4);
    EXPECT_EQ(pool.threads(), 4u);
    EXPECT_EQ(counting.started->load(), 4);
    gate.open();
    std::vector<std::thread::id> workers;
    for (auto& task : tasks) {
        auto result = wait_for(task);
        ASSERT_TRUE(result.is_ok());
        workers.push_back(result.value());
    }
    EXPECT_EQ(running.load(), 5);
    EXPECT_EQ(counting.started->load(), 4);
    // The fifth job ran on one of the four workers.
    EXPECT_NE(std::find(workers.begin(), workers.begin() + 4, workers[4]), workers.begin() + 4);
}

// Other tests' workers may still be idling when this binary runs as a whole; they end within the
// idle timeout, so wait for them first.
TEST(BlockingPool, IdleWorkerEndsTwoSecondsAfterItsLastJobAndTheNextJobStartsAnother)
{
    const std::string name = "zub-blocking";
    ASSERT_TRUE(eventually([&] { return zub::testing::count_threads_named(name) == 0; }, 5s));
    BlockingPool& pool = BlockingPool::process_pool();
    EXPECT_GE(pool.max_threads(), 4u);
    EXPECT_LE(pool.max_threads(), 32u);

    std::atomic<std::chrono::steady_clock::rep> finished { 0 };
    auto task = zub::run_blocking([&] {
        finished = std::chrono::steady_clock::now().time_since_epoch().count();
        return 1;
    });
    ASSERT_TRUE(wait_for(task).is_ok());
    EXPECT_EQ(zub::testing::count_threads_named(name), 1);
    EXPECT_EQ(pool.threads(), 1u);

    ASSERT_TRUE(eventually([&] { return zub::testing::count_threads_named(name) == 0; }, 5s));
    auto idle_for = std::chrono::steady_clock::now().time_since_epoch()
        - std::chrono::steady_clock::duration(finished.load());
    EXPECT_GE(idle_for, BlockingPool::idle_timeout);
    EXPECT_EQ(pool.threads(), 0u);

    auto again = zub::run_blocking([] { return 2; });
    ASSERT_TRUE(wait_for(again).is_ok());
    EXPECT_EQ(zub::testing::count_threads_named(name), 1);
    EXPECT_EQ(pool.threads(), 1u);
}

TEST(BlockingPool, TaskDroppedBeforeItsJobStartedNeverRunsTheFunction)
{
    BlockingPool pool(1);
    Gate gate;
    auto busy = pool.run([&] {
        gate.wait();
        return 0;
    });
    std::atomic<bool> ran { false };
    auto token = std::make_shared<int>(0);
    {
        auto dropped = pool.run([&ran, token] {
            ran = true;
            return 0;
        });
    }
    auto after = pool.run([] { return 3; });
    gate.open();
    // One worker takes jobs in order: once the later job is done, the dropped one was skipped.
    EXPECT_EQ(wait_for(after).value(), 3);
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(eventually([&] { return token.use_count() == 1; })) << "the skipped function was kept";
    EXPECT_TRUE(wait_for(busy).is_ok());
}

TEST(BlockingPool, DetachedTaskRunsAndItsResultIsReleased)
{
    auto token = std::make_shared<int>(0);
    std::atomic<bool> ran { false };
    auto task = zub::run_blocking([&ran, result = token]() mutable {
        ran = true;
        return std::move(result);
    });
    std::move(task).detach();
    ASSERT_TRUE(eventually([&] { return ran.load(); }));
    EXPECT_TRUE(eventually([&] { return token.use_count() == 1; })) << "the discarded result was kept";
}

struct PanicCase {
    const char* name;
    void (*fail)();
};

class BlockingPoolPanic : public ::testing::TestWithParam<PanicCase> { };

TEST_P(BlockingPoolPanic, PanickingJobYieldsPanickedAndItsWorkerRunsTheNextJob)
{
    CountingStarter counting;
    BlockingPool pool(1, counting.starter());
    std::thread::id failing_worker;
    auto failing = pool.run([&]() -> int {
        failing_worker = std::this_thread::get_id();
        GetParam().fail();
        return 0;
    });
    auto result = wait_for(failing);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), BlockingError::Panicked);
    EXPECT_EQ(zub::message(result.error()), "the blocking job panicked");

    auto next = pool.run([] { return std::this_thread::get_id(); });
    auto later = wait_for(next);
    ASSERT_TRUE(later.is_ok());
    EXPECT_EQ(later.value(), failing_worker);
    EXPECT_EQ(pool.threads(), 1u);
    EXPECT_EQ(counting.started->load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockingPoolPanic,
    ::testing::Values(PanicCase { "zub_panic", [] { zub::panic("decoding failed at byte {}", 12); } },
        PanicCase { "standard_exception", [] { throw std::runtime_error("disk gone"); } },
        PanicCase { "anything_else", [] { throw 7; } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockingPool, NoWorkerCouldStartAndNoneExistsYieldsNeverRan)
{
    CountingStarter refusing(0);
    BlockingPool pool(4, refusing.starter());
    std::atomic<bool> ran { false };
    auto task = pool.run([&] {
        ran = true;
        return 1;
    });
    CountingWaker waker;
    auto result = task.poll(waker.waker);
    ASSERT_TRUE(result.has_value()) << "the job was destroyed at submission, so the task is ready";
    ASSERT_TRUE(result->is_err());
    EXPECT_EQ(result->error(), BlockingError::NeverRan);
    EXPECT_EQ(zub::message(result->error()), "the blocking job never ran: no pool thread could start");
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(pool.threads(), 0u);
}

TEST(BlockingPool, FailedStartWhileAWorkerExistsLeavesTheJobToThatWorker)
{
    CountingStarter one(1);
    BlockingPool pool(4, one.starter());
    Gate gate;
    auto first = pool.run([&] {
        gate.wait();
        return std::this_thread::get_id();
    });
    auto second = pool.run([] { return std::this_thread::get_id(); });
    EXPECT_GE(one.refused->load(), 1);
    gate.open();
    auto a = wait_for(first);
    auto b = wait_for(second);
    ASSERT_TRUE(a.is_ok() && b.is_ok());
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(pool.threads(), 1u);
}

zub::testing::DriverTask sum_in_background(int& out)
{
    auto half = co_await zub::run_blocking([] { return 20; });
    auto done = co_await zub::run_blocking([] {});
    out = half.value() * 2 + (done.is_ok() ? 2 : 0);
}

TEST(BlockingPool, AwaitingTaskIsWokenWhenTheResultArrives)
{
    int out = 0;
    auto task = sum_in_background(out);
    zub::testing::Driver driver;
    ASSERT_TRUE(driver.run(task));
    EXPECT_EQ(out, 42);
    EXPECT_LE(driver.wakes(), 2);
    EXPECT_EQ(driver.polls(), driver.wakes() + 1) << "every poll after the first answered one wake";
}

TEST(BlockingPool, JobsSubmittedFromManyThreadsEachDeliverTheirOwnResult)
{
    BlockingPool pool(4);
    constexpr int submitters = 4;
    constexpr int jobs = 50;
    std::vector<std::thread> threads;
    std::atomic<int> correct { 0 };
    for (int s = 0; s < submitters; ++s) {
        threads.emplace_back([&, s] {
            std::vector<BlockingTask<int>> tasks;
            for (int j = 0; j < jobs; ++j)
                tasks.push_back(pool.run([value = s * 1000 + j] { return value * 2; }));
            for (int j = 0; j < jobs; ++j) {
                auto result = wait_for(tasks[j]);
                if (result.is_ok() && result.value() == (s * 1000 + j) * 2)
                    correct.fetch_add(1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(correct.load(), submitters * jobs);
    EXPECT_LE(pool.threads(), 4u);
}

}
