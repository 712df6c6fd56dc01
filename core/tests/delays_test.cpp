#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <zub/core/runtime/delays.hpp>
#include <zub/core/runtime/tasks.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;
    using testing::UiLoop;

    zub::LocalTask sleep_then_mark(uint32_t ms, bool& done)
    {
        co_await delay_for(ms);
        done = true;
    }

    TEST(DelayFuture, AZeroDelayCompletesOnALaterTurnNeverInItsFirstPoll)
    {
        on_fresh_thread([] {
            bool done = false;
            uint64_t id = spawn_task(sleep_then_mark(0, done));
            EXPECT_FALSE(done);
            EXPECT_EQ(UiLoop::pending_delayed(), 1u);
            EXPECT_EQ(UiLoop::run_turn(), 0u);
            EXPECT_FALSE(done);
            EXPECT_EQ(UiLoop::run_delayed(), 1u); // the delay passes: the job wakes the task
            EXPECT_FALSE(done) << "the wake posts a poll; it does not poll inline";
            EXPECT_EQ(UiLoop::run_turn(), 1u);
            EXPECT_TRUE(done);
            EXPECT_TRUE(task_finished(id));
        });
    }

    TEST(DelayFuture, ANeverPolledFutureSchedulesNothing)
    {
        on_fresh_thread([] {
            {
                DelayFuture unpolled = delay_for(10);
                EXPECT_FALSE(unpolled.scheduled());
            }
            EXPECT_EQ(UiLoop::pending_delayed(), 0u);
        });
    }

    TEST(DelayFuture, RepeatedPollsScheduleOneJobAndTheLastWakerIsWoken)
    {
        on_fresh_thread([] {
            int woken[3] = { 0, 0, 0 };
            DelayFuture delay = delay_for(5);
            for (int i = 0; i < 3; ++i)
                EXPECT_FALSE(delay.poll(Waker([&woken, i] { ++woken[i]; })));
            EXPECT_EQ(UiLoop::pending_delayed(), 1u);
            UiLoop::run_delayed();
            EXPECT_EQ(woken[0], 0);
            EXPECT_EQ(woken[1], 0);
            EXPECT_EQ(woken[2], 1);
            EXPECT_TRUE(delay.poll(Waker()));
            EXPECT_TRUE(delay.poll(Waker())) << "ready stays ready";
            EXPECT_EQ(UiLoop::pending_delayed(), 0u);
        });
    }

    TEST(DelayFuture, DroppingTheFutureBeforeTheDelayLeavesAHarmlessJob)
    {
        on_fresh_thread([] {
            int woken = 0;
            {
                DelayFuture delay = delay_for(5);
                delay.poll(Waker([&] { ++woken; }));
            }
            EXPECT_EQ(UiLoop::run_delayed(), 1u);
            EXPECT_EQ(woken, 1) << "the job still wakes the waker it holds";
        });
    }

    TEST(DelayFuture, ACancelledSleepingTaskIsNotResumed)
    {
        on_fresh_thread([] {
            bool done = false;
            uint64_t id = spawn_task(sleep_then_mark(20, done));
            cancel_task(id);
            UiLoop::run_delayed();
            UiLoop::run_turn();
            EXPECT_FALSE(done);
            EXPECT_TRUE(task_finished(id));
        });
    }

}
}
