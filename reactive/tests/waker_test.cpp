#include <zub/reactive/waker.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Waker, CopiesWakeTheSameTaskFromAnyThread)
{
    std::atomic<int> wakes { 0 };
    zub::Waker waker([&] { wakes.fetch_add(1); });
    zub::Waker copy = waker;
    EXPECT_TRUE(copy.will_wake(waker));
    EXPECT_FALSE(zub::Waker([] {}).will_wake(waker));
    std::thread other([copy] { copy.wake(); });
    other.join();
    waker.wake();
    EXPECT_EQ(wakes.load(), 2);
    zub::Waker().wake(); // an empty waker does nothing
}

TEST(Waker, PollScopeSetsAndRestoresTheCurrentWaker)
{
    EXPECT_FALSE(zub::current_waker());
    zub::Waker outer([] {});
    zub::Waker inner([] {});
    {
        zub::PollScope a(outer);
        EXPECT_TRUE(zub::current_waker().will_wake(outer));
        {
            zub::PollScope b(inner);
            EXPECT_TRUE(zub::current_waker().will_wake(inner));
        }
        EXPECT_TRUE(zub::current_waker().will_wake(outer));
    }
    EXPECT_FALSE(zub::current_waker());
}

}
