// The delayed-job registry and the hooks' absent-backend behaviour (no poster is installed in
// this binary; the GLib host tests cover installed hooks on a real main loop).
#include <zub/reactive/drain.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/testing/task_executor.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace zub::reactive;
using Clock = std::chrono::steady_clock;

namespace {

TEST(DeferredJobRegistry, OneFiringRunsTheDueJobsOfItsThreadInDeadlineThenIdOrder)
{
    std::vector<std::string> order;
    auto now = Clock::now();
    DelayedTicket a = DeferredJobRegistry::register_job_from(now, 200, [&] { order.push_back("A 200"); });
    DelayedTicket b = DeferredJobRegistry::register_job_from(now, 100, [&] { order.push_back("B 100"); });
    DelayedTicket c = DeferredJobRegistry::register_job_from(now, 100, [&] { order.push_back("C 100"); });
    DelayedTicket later = DeferredJobRegistry::register_job_from(now, 5000, [&] { order.push_back("late"); });
    EXPECT_LT(a.id, b.id);
    // A's ticket fires first: everything due by A's deadline runs, in (deadline, id) order.
    DeferredJobRegistry::run_due(a);
    EXPECT_EQ(order, (std::vector<std::string> { "B 100", "C 100", "A 200" }));
    order.clear();
    DeferredJobRegistry::run_due(b);
    DeferredJobRegistry::run_due(c);
    EXPECT_TRUE(order.empty()) << "their jobs already ran";
    DeferredJobRegistry::run_due(later);
    EXPECT_EQ(order, (std::vector<std::string> { "late" }));
}

TEST(DeferredJobRegistry, AnotherThreadsJobRunsOnlyByItsOwnTicket)
{
    std::vector<std::string> order;
    DelayedTicket worker_ticket {};
    std::thread worker(
        [&] { worker_ticket = DeferredJobRegistry::register_job(0, [&] { order.push_back("worker"); }); });
    worker.join();
    DelayedTicket mine = DeferredJobRegistry::register_job(10000, [&] { order.push_back("mine"); });
    DeferredJobRegistry::run_due(mine);
    EXPECT_EQ(order, (std::vector<std::string> { "mine" }));
    DeferredJobRegistry::run_due(worker_ticket);
    EXPECT_EQ(order, (std::vector<std::string> { "mine", "worker" }));
}

TEST(DeferredJobRegistry, FailingJobRunsOnceAndLeavesTheOthersRegistered)
{
    int runs = 0;
    auto now = Clock::now();
    DelayedTicket failing = DeferredJobRegistry::register_job_from(now, 0, [&] {
        ++runs;
        throw zub::Panic("job failed");
    });
    DelayedTicket other = DeferredJobRegistry::register_job_from(now, 1, [&] { runs += 10; });
    EXPECT_THROW(DeferredJobRegistry::run_due(failing), zub::Panic);
    EXPECT_EQ(runs, 1);
    DeferredJobRegistry::run_due(other);
    EXPECT_EQ(runs, 11);
    DeferredJobRegistry::run_due(failing);
    EXPECT_EQ(runs, 11);
}

TEST(DeferredJobRegistry, LargestDelayDoesNotOverflow)
{
    auto now = Clock::now();
    bool ran = false;
    DelayedTicket ticket = DeferredJobRegistry::register_job_from(now, 4294967295u, [&] { ran = true; });
    auto expected = std::chrono::duration_cast<std::chrono::seconds>(
        (now + std::chrono::milliseconds(4294967295u)).time_since_epoch());
    EXPECT_EQ(ticket.deadline_seconds, uint64_t(expected.count()));
    EXPECT_GT(ticket.deadline_seconds,
        uint64_t(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count())
            + 1193u * 3600u);
    DeferredJobRegistry::run_due(ticket); // its own ticket runs it whatever the deadline
    EXPECT_TRUE(ran);
}

TEST(Hooks, SpawnWithoutSpawnerPanicsAndDestroysTheTask)
{
    auto witness = std::make_shared<int>(0);
    try {
        spawn_local([](std::shared_ptr<int> held) -> LocalTask {
            (void)held;
            co_return;
        }(witness));
        FAIL();
    } catch (const zub::Panic& panic) {
        EXPECT_EQ(panic.message(), "zub-reactive: no spawner installed (backend not started)");
    }
    EXPECT_EQ(witness.use_count(), 1);
}

}

namespace {

TEST(Hooks, SchedulerInstalledAfterAnEarlyWriteArrangesTheMissedDrain)
{
    std::thread fresh([] {
        auto signal = zub::reactive::Signal<int>::create(0);
        signal.set(1); // no scheduler yet: the flag goes up and nobody drains
        int calls = 0;
        zub::reactive::install_flush_scheduler([&] { ++calls; });
        EXPECT_EQ(calls, 1);
        zub::reactive::drain_effects();
        signal.set(2);
        EXPECT_EQ(calls, 2);
        zub::reactive::install_flush_scheduler([&] { calls += 100; });
        EXPECT_EQ(calls, 2) << "nothing was missed: a replacement is not called";
    });
    fresh.join();
}

TEST(TaskTable, ClosedTableDestroysNewTasksUnpolledAndFinishedTasksLeaveAtOnce)
{
    std::thread fresh([] {
        bool ran = false;
        uint64_t id = zub::testing::spawn_task([](bool& ran) -> LocalTask {
            ran = true;
            co_return;
        }(ran));
        EXPECT_EQ(id, 1u) << "ids start at 1";
        EXPECT_TRUE(ran) << "polled once at once";
        EXPECT_EQ(zub::testing::task_count(), 0u) << "finished in its first poll";
        zub::testing::cancel_task(id); // finished: nothing happens
        zub::testing::close_task_table();
        auto witness = std::make_shared<int>(0);
        bool ran_after_close = false;
        uint64_t refused = zub::testing::spawn_task([](std::shared_ptr<int> held, bool& ran) -> LocalTask {
            (void)held;
            ran = true;
            co_return;
        }(witness, ran_after_close));
        EXPECT_EQ(refused, 0u);
        EXPECT_FALSE(ran_after_close);
        EXPECT_EQ(witness.use_count(), 1);
    });
    fresh.join();
}

}
