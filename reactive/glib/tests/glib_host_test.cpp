// The host hooks on a real GMainLoop: posting from other threads, delayed posts, the flush
// scheduler and local tasks.
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/main_loop.hpp>
#include <zub/testing/own_process.hpp>
#include <zub/testing/panics.hpp>
#include <zub/testing/task_executor.hpp>

#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace zub::reactive;
using zub::reactive::glib::install_host;
using zub::testing::run_until;

namespace {

using zub::testing::panic_text;

// Before anything installs the hooks, which this binary does once, in the fixture: so in a
// process of its own.
TEST(HostBeforeLaunch, PostingAndSpawningPanicAndDestroyTheJob)
{
    zub::testing::run_in_own_process([&] {
        ASSERT_FALSE(main_poster_installed());
        auto witness = std::make_shared<int>(0);
        EXPECT_EQ(panic_text([&] { post_to_main([w = witness] {}); }),
            "zub-reactive: no main poster installed (backend not started)");
        EXPECT_EQ(panic_text([&] { post_delayed(5, [w = witness] {}); }),
            "zub-reactive: no delayed poster installed (backend not started)");
        EXPECT_EQ(panic_text([&] {
            spawn_local([](std::shared_ptr<int> held) -> LocalTask {
                (void)held;
                co_return;
            }(witness));
        }),
            "zub-reactive: no spawner installed (backend not started)");
        EXPECT_EQ(witness.use_count(), 1) << "every job and task handed in was destroyed";
    });
}

// The UI task table belongs to core, which launch installs after the host: the host brings no
// spawner of its own, so a task spawned before that fails loudly instead of landing in a second
// table.
TEST(HostInstall, LeavesTheSpawnerToTheUiTaskTable)
{
    std::string text;
    auto witness = std::make_shared<int>(0);
    std::thread fresh([&] {
        install_host();
        text = panic_text([&] {
            spawn_local([](std::shared_ptr<int> held) -> LocalTask {
                (void)held;
                co_return;
            }(witness));
        });
    });
    fresh.join();
    EXPECT_EQ(text, "zub-reactive: no spawner installed (backend not started)");
    EXPECT_EQ(witness.use_count(), 1) << "the refused task was destroyed";
}

class Host : public ::testing::Test {
protected:
    // The tests' own task table stands in for core's.
    static void SetUpTestSuite()
    {
        install_host();
        install_spawner(&zub::testing::spawn_task_handle);
    }
    void SetUp() override
    {
        reset_after_panic();
        m_scope = Scope::new_child();
        restore_owner(m_scope);
    }
    void TearDown() override
    {
        Scope::dispose(m_scope);
        reset_after_panic();
    }
    ScopeKey m_scope;
};

TEST_F(Host, PostFromAWorkerRunsOnTheUiThread)
{
    EXPECT_TRUE(main_poster_installed());
    std::thread::id ui = std::this_thread::get_id(), ran_on;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::atomic<bool> done { false };
    std::thread worker([&] {
        post_to_main([&] {
            ran_on = std::this_thread::get_id();
            done = true;
            g_main_loop_quit(loop);
        });
    });
    worker.join();
    EXPECT_FALSE(done) << "a post never runs inside the call";
    guint guard = g_timeout_add_seconds(
        2,
        [](gpointer l) {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    if (done)
        g_source_remove(guard);
    g_main_loop_unref(loop);
    ASSERT_TRUE(done);
    EXPECT_EQ(ran_on, ui);
}

TEST_F(Host, DelayedPostsFireInDeadlineOrder)
{
    std::vector<std::string> order;
    gint64 start = g_get_monotonic_time();
    post_delayed(60, [&] { order.push_back("60 ms"); });
    post_delayed(20, [&] { order.push_back("20 ms"); });
    post_delayed(0, [&] { order.push_back("0 ms"); });
    ASSERT_TRUE(run_until([&] { return order.size() == 3; }));
    EXPECT_GE(g_get_monotonic_time() - start, 60 * 1000) << "no job runs before its delay";
    EXPECT_EQ(order, (std::vector<std::string> { "0 ms", "20 ms", "60 ms" }));
}

TEST_F(Host, WriteOutsideABatchSchedulesADrainOnTheLoop)
{
    auto signal = Signal<int>::create(0);
    int runs = 0;
    Effect::create_in_phase(
        [&] {
            signal.get();
            ++runs;
        },
        1);
    signal.set(1);
    signal.set(2);
    EXPECT_EQ(runs, 1) << "effects wait for the end of the turn";
    ASSERT_TRUE(run_until([&] { return runs == 2; }));
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(runs, 2);
}

TEST_F(Host, ContainedFailureInAPostedJobResetsTheRuntime)
{
    bool after = false;
    post_to_main([] {
        batch_enter();
        throw zub::Panic("posted job failed");
    });
    post_to_main([&] { after = true; });
    ASSERT_TRUE(run_until([&] { return after; }));
    Borrow rt;
    EXPECT_EQ(rt->batch_depth, 0u) << "the recovery function ran";
}

// An awaitable completed by another thread: it parks the task with the current waker.
struct Mailbox {
    std::mutex mutex;
    std::optional<int> value;
    zub::Waker waker;

    void deliver(int v)
    {
        zub::Waker to_wake;
        {
            std::lock_guard lock(mutex);
            value = v;
            to_wake = waker;
        }
        to_wake.wake();
    }

    auto receive()
    {
        struct Awaiter {
            Mailbox& box;
            bool await_ready()
            {
                std::lock_guard lock(box.mutex);
                return box.value.has_value();
            }
            bool await_suspend(std::coroutine_handle<>)
            {
                std::lock_guard lock(box.mutex);
                if (box.value)
                    return false;
                box.waker = zub::current_waker();
                return true;
            }
            int await_resume()
            {
                std::lock_guard lock(box.mutex);
                return *box.value;
            }
        };
        return Awaiter { *this };
    }
};

zub::Task<int> doubled(Mailbox& box)
{
    int value = co_await box.receive();
    co_return value * 2;
}

TEST_F(Host, SpawnedTaskRunsToCompletionThroughItsWaker)
{
    Mailbox box;
    int result = 0;
    bool finished = false;
    TaskHandle handle = spawn_local([](Mailbox& box, int& result, bool& finished) -> LocalTask {
        result = co_await doubled(box); // the innermost coroutine parks
        result += co_await doubled(box); // already delivered: no suspension
        finished = true;
    }(box, result, finished));
    EXPECT_NE(handle.id(), 0u);
    EXPECT_FALSE(finished);
    std::thread worker([&] { box.deliver(21); });
    worker.join();
    ASSERT_TRUE(run_until([&] { return finished; }));
    EXPECT_EQ(result, 84);
    EXPECT_EQ(zub::testing::task_count(), 0u);
    handle.cancel(); // finished: nothing happens
}

struct DestroyFlag {
    bool* flag;
    ~DestroyFlag() { *flag = true; }
};

TEST_F(Host, CancelDestroysASuspendedTask)
{
    Mailbox never;
    bool destroyed = false, resumed = false;
    size_t before = zub::testing::task_count();
    TaskHandle handle = spawn_local([](Mailbox& box, bool& destroyed, bool& resumed) -> LocalTask {
        DestroyFlag guard { &destroyed };
        co_await box.receive();
        resumed = true;
    }(never, destroyed, resumed));
    EXPECT_EQ(zub::testing::task_count(), before + 1);
    EXPECT_FALSE(destroyed);
    handle.cancel();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(zub::testing::task_count(), before);
}

TEST_F(Host, CancelFromInsideItsOwnPollWaitsUntilThePollReturns)
{
    bool destroyed = false, alive_after_cancel = false;
    Mailbox first, second;
    uint64_t id = 0;
    TaskHandle handle = spawn_local([](uint64_t& id, Mailbox& first, Mailbox& second, bool& destroyed,
                                        bool& alive_after_cancel) -> LocalTask {
        DestroyFlag guard { &destroyed };
        co_await first.receive();
        zub::testing::cancel_task(id); // our own frame is running: it must survive until we suspend
        alive_after_cancel = !destroyed;
        co_await second.receive();
    }(id, first, second, destroyed, alive_after_cancel));
    id = handle.id();
    first.deliver(1);
    ASSERT_TRUE(run_until([&] { return destroyed; }));
    EXPECT_TRUE(alive_after_cancel);
    EXPECT_EQ(zub::testing::task_count(), 0u);
}

TEST_F(Host, FailingTaskLeavesTheTableAndIsContainedByThePostedPoll)
{
    Mailbox box;
    bool after = false;
    spawn_local([](Mailbox& box) -> LocalTask {
        co_await box.receive();
        throw zub::Panic("task failed");
    }(box));
    EXPECT_EQ(zub::testing::task_count(), 1u);
    box.deliver(1);
    post_to_main([&] { after = true; });
    ASSERT_TRUE(run_until([&] { return after; }));
    EXPECT_EQ(zub::testing::task_count(), 0u);
}

}
