#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <zub/core/runtime/tasks.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;
    using testing::UiLoop;

    // What a test future did, shared with the test after the future moved into the table.
    struct Probe {
        int polls { 0 };
        bool dropped { false };
        bool ready { false };
        Waker waker;
        std::thread::id polled_on;
        std::function<void(int poll)> during_poll;
    };

    struct ProbeFuture {
        std::shared_ptr<Probe> probe;
        explicit ProbeFuture(std::shared_ptr<Probe> p)
            : probe(std::move(p))
        {
        }
        ProbeFuture(ProbeFuture&& other) noexcept = default;
        ProbeFuture& operator=(ProbeFuture&&) noexcept = default;
        ~ProbeFuture()
        {
            if (probe)
                probe->dropped = true;
        }
        bool poll(const Waker& waker)
        {
            Probe& p = *probe;
            ++p.polls;
            p.waker = waker;
            p.polled_on = std::this_thread::get_id();
            if (p.during_poll)
                p.during_poll(p.polls);
            return p.ready;
        }
    };

    std::pair<uint64_t, std::shared_ptr<Probe>> spawn_probe(
        std::function<void(int)> during = {}, bool ready = false)
    {
        auto probe = std::make_shared<Probe>();
        probe->during_poll = std::move(during);
        probe->ready = ready;
        uint64_t id = spawn_task(ProbeFuture(probe));
        return { id, probe };
    }

    TEST(TaskTable, IdsCountFromOneAndTheFirstPollIsSynchronous)
    {
        on_fresh_thread([] {
            auto [first, a] = spawn_probe();
            auto [second, b] = spawn_probe();
            EXPECT_EQ(first, 1u);
            EXPECT_EQ(second, 2u);
            EXPECT_EQ(a->polls, 1);
            EXPECT_EQ(b->polls, 1);
            EXPECT_FALSE(task_finished(first));
            EXPECT_EQ(UiLoop::pending(), 0u) << "a first poll posts nothing";
        });
    }

    TEST(TaskTable, AFutureReadyInItsFirstPollIsGoneWhenSpawnReturns)
    {
        on_fresh_thread([] {
            auto [id, probe] = spawn_probe({}, true);
            EXPECT_EQ(id, 1u);
            EXPECT_TRUE(task_finished(id));
            EXPECT_TRUE(probe->dropped);
        });
    }

    TEST(TaskTable, AWakeFromAnotherThreadPostsOneJobAndTheTaskCompletesOnTheUiThread)
    {
        on_fresh_thread([] {
            auto [id, probe] = spawn_probe();
            Waker waker = probe->waker;
            probe->ready = true;
            std::thread worker([waker] { waker.wake(); });
            worker.join();
            EXPECT_EQ(UiLoop::pending(), 1u);
            EXPECT_FALSE(task_finished(id)) << "nothing is polled before the loop runs the job";
            EXPECT_EQ(UiLoop::run_turn(), 1u);
            EXPECT_EQ(probe->polls, 2);
            EXPECT_EQ(probe->polled_on, std::this_thread::get_id());
            EXPECT_TRUE(task_finished(id));
        });
    }

    TEST(TaskTable, AWakeDuringItsOwnPollRepollsAtOnce)
    {
        on_fresh_thread([] {
            uint64_t self = 0;
            auto probe = std::make_shared<Probe>();
            probe->during_poll = [&](int poll) {
                if (poll == 1)
                    poll_task(self); // a nested poll of the running task, as a nested loop turn makes
            };
            self = 1; // the first task of a fresh thread
            uint64_t id = spawn_task(ProbeFuture(probe));
            ASSERT_EQ(id, self);
            EXPECT_EQ(probe->polls, 2) << "re-polled right after the first poll, without a posted job";
            EXPECT_EQ(UiLoop::pending(), 0u);
            EXPECT_FALSE(task_finished(id));
        });
    }

    TEST(TaskTable, CancelDuringItsOwnPollDropsTheFutureAfterThePoll)
    {
        on_fresh_thread([] {
            auto probe = std::make_shared<Probe>();
            bool dropped_inside_poll = true;
            probe->during_poll = [&](int) {
                cancel_task(1);
                dropped_inside_poll = probe->dropped;
            };
            uint64_t id = spawn_task(ProbeFuture(probe));
            EXPECT_FALSE(dropped_inside_poll);
            EXPECT_TRUE(probe->dropped);
            EXPECT_TRUE(task_finished(id));
            poll_task(id);
            EXPECT_EQ(probe->polls, 1) << "never polled again";
        });
    }

    TEST(TaskTable, EveryWakePostsItsOwnJobAndAFinishedTaskIsNotPolledAgain)
    {
        on_fresh_thread([] {
            auto [id, probe] = spawn_probe();
            probe->ready = true;
            probe->waker.wake();
            probe->waker.wake();
            EXPECT_EQ(UiLoop::pending(), 2u);
            EXPECT_EQ(UiLoop::run_turn(), 2u);
            EXPECT_EQ(probe->polls, 2) << "the second job found the task gone";
            EXPECT_TRUE(task_finished(id));
        });
    }

    TEST(TaskTable, CancelOfUnknownOrFinishedIdsDoesNothing)
    {
        on_fresh_thread([] {
            auto [done, a] = spawn_probe({}, true);
            auto [waiting, b] = spawn_probe();
            cancel_task(done);
            cancel_task(999);
            dismiss_presentation(0);
            EXPECT_FALSE(task_finished(waiting));
            EXPECT_FALSE(b->dropped);
            dismiss_presentation(waiting);
            EXPECT_TRUE(task_finished(waiting));
            EXPECT_TRUE(b->dropped);
        });
    }

    TEST(TaskTable, AfterShutdownSpawnAnswersZeroAndDropsTheFutureUnpolled)
    {
        on_fresh_thread([] {
            auto [earlier, a] = spawn_probe();
            Waker waker = a->waker;
            shutdown_tasks();
            EXPECT_TRUE(a->dropped);
            EXPECT_TRUE(task_finished(earlier));
            auto [refused, b] = spawn_probe();
            EXPECT_EQ(refused, 0u);
            EXPECT_EQ(b->polls, 0);
            EXPECT_TRUE(b->dropped);
            waker.wake();
            EXPECT_EQ(UiLoop::run_turn(), 1u) << "a late wake posts, and its poll does nothing";
            shutdown_tasks();
        });
    }

    TEST(TaskTable, AFailedPollPropagatesAndTheTaskIsFinished)
    {
        on_fresh_thread([] {
            auto probe = std::make_shared<Probe>();
            probe->during_poll = [](int poll) {
                if (poll == 2)
                    zub::panic("task body failed");
            };
            uint64_t id = spawn_task(ProbeFuture(probe));
            Waker waker = probe->waker;
            EXPECT_THROW(poll_task(id), zub::Panic);
            EXPECT_TRUE(probe->dropped);
            EXPECT_TRUE(task_finished(id));
            waker.wake();
            UiLoop::run_turn();
            EXPECT_EQ(probe->polls, 2);
        });
    }

    // An awaitable that parks the task until the test releases it, as a reply slot would.
    struct Gate {
        bool open { false };
        Waker waker;
        struct Awaiter {
            Gate& gate;
            bool await_ready() const noexcept { return gate.open; }
            void await_suspend(std::coroutine_handle<>) { gate.waker = current_waker(); }
            void await_resume() const noexcept { }
        };
        Awaiter operator co_await() { return Awaiter { *this }; }
    };

    zub::LocalTask wait_at(Gate& gate, std::vector<int>& steps)
    {
        steps.push_back(1);
        co_await gate;
        steps.push_back(2);
    }

    TEST(TaskTable, TheInstalledSpawnerRunsCoroutineTasksThroughTheTable)
    {
        on_fresh_thread([] {
            install_task_spawner();
            Gate gate;
            std::vector<int> steps;
            zub::reactive::TaskHandle handle = zub::reactive::spawn_local(wait_at(gate, steps));
            EXPECT_EQ(handle.id(), 1u);
            EXPECT_EQ(steps, std::vector<int>({ 1 }));
            gate.open = true;
            gate.waker.wake();
            UiLoop::run_turn();
            EXPECT_EQ(steps, std::vector<int>({ 1, 2 }));
            EXPECT_TRUE(task_finished(1));

            Gate second_gate;
            std::vector<int> second_steps;
            zub::reactive::TaskHandle second = zub::reactive::spawn_local(wait_at(second_gate, second_steps));
            second.cancel();
            EXPECT_TRUE(task_finished(2));
        });
    }

}
}
