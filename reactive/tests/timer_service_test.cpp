#include <zub/reactive/timer_service.hpp>

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/testing/support.hpp>

#include "thread_test_support.hpp"

namespace {

using namespace std::chrono_literals;
using zub::reactive::TimerThread;
using zub::testing::eventually;
using zub::testing::Gate;
using Clock = std::chrono::steady_clock;

// What fired, in firing order, and when; safe to fill from the timer thread.
class Fired {
public:
    void add(int what)
    {
        std::lock_guard lock(m_mutex);
        m_order.push_back(what);
        m_at.push_back(Clock::now());
        m_changed.notify_all();
    }
    bool wait_for_count(size_t count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_order.size() >= count; });
    }
    std::vector<int> order()
    {
        std::lock_guard lock(m_mutex);
        return m_order;
    }
    Clock::time_point at(size_t index)
    {
        std::lock_guard lock(m_mutex);
        return m_at.at(index);
    }
    bool contains(int what)
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_order.begin(), m_order.end(), what) != m_order.end();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_order;
    std::vector<Clock::time_point> m_at;
};

std::string current_thread_name()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(TimerThread, FirstIdIsOneAndEachRegistrationTakesTheNext)
{
    TimerThread timers;
    EXPECT_EQ(timers.register_timer(1h, [] {}), 1u);
    EXPECT_EQ(timers.register_timer(1h, [] {}), 2u);
    uint64_t third = timers.register_timer(0s, [] {});
    EXPECT_EQ(third, 3u);
    timers.cancel(2);
    EXPECT_EQ(timers.register_timer(1h, [] {}), 4u) << "ids are never reused";
}

struct ImmediateCase {
    const char* name;
    Clock::duration after;
};

class TimerThreadImmediate : public ::testing::TestWithParam<ImmediateCase> { };

TEST_P(TimerThreadImmediate, FiresAtOnceOnTheTimerThread)
{
    Fired fired;
    std::string thread_name;
    Clock::time_point registered = Clock::now();
    TimerThread::process_timers().register_timer(GetParam().after, [&] {
        thread_name = current_thread_name();
        fired.add(1);
    });
    ASSERT_TRUE(fired.wait_for_count(1));
    EXPECT_LT(fired.at(0) - registered, 500ms);
    EXPECT_EQ(thread_name, "zub-timers");
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerThreadImmediate,
    ::testing::Values(ImmediateCase { "zero", Clock::duration::zero() },
        ImmediateCase { "negative", -Clock::duration(5ms) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimerThread, DeadlineBeyondTheClockRangePanicsAndTheServiceGoesOn)
{
    struct Case {
        const char* name;
        std::function<uint64_t(TimerThread&)> register_far;
    };
    const Case cases[] = {
        { "duration_beyond_the_clock_duration",
            [](TimerThread& timers) {
                return timers.register_timer(
                    std::chrono::hours(std::numeric_limits<int64_t>::max() / 3600), [] {});
            } },
        { "deadline_beyond_the_clock_from_now",
            [](TimerThread& timers) { return timers.register_timer(Clock::duration::max() - 1ns, [] {}); } },
    };
    for (const Case& c : cases) {
        TimerThread timers;
        try {
            c.register_far(timers);
            ADD_FAILURE() << c.name << ": no panic";
        } catch (const zub::Panic& panic) {
            EXPECT_EQ(
                panic.message(), "zub-reactive: a timer deadline lies beyond the monotonic clock's range")
                << c.name;
        }
        Fired fired;
        timers.register_timer(0s, [&] { fired.add(1); });
        EXPECT_TRUE(fired.wait_for_count(1)) << c.name;
    }
}

// With the clock frozen every registration gets the same deadline, so only the ids order them.
// The first callback holds the thread until all the others are queued behind it.
TEST(TimerThread, EqualDeadlinesFireInRegistrationOrder)
{
    const Clock::time_point frozen = Clock::now();
    TimerThread timers(zub::reactive::start_named_thread, [frozen] { return frozen; });
    Gate gate;
    std::atomic<bool> holding { false };
    Fired fired;
    timers.register_timer(0s, [&] {
        holding = true;
        gate.wait();
    });
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    constexpr int count = 16;
    for (int i = 0; i < count; ++i)
        timers.register_timer(0s, [&fired, i] { fired.add(i); });
    gate.open();
    ASSERT_TRUE(fired.wait_for_count(count));
    std::vector<int> expected(count);
    for (int i = 0; i < count; ++i)
        expected[i] = i;
    EXPECT_EQ(fired.order(), expected);
}

TEST(TimerThread, TimersFireInDeadlineOrderWhateverTheRegistrationOrder)
{
    TimerThread timers;
    Fired fired;
    const std::vector<int> delays_ms = { 80, 20, 60, 40 };
    for (size_t i = 0; i < delays_ms.size(); ++i)
        timers.register_timer(std::chrono::milliseconds(delays_ms[i]), [&fired, i] { fired.add(int(i)); });
    ASSERT_TRUE(fired.wait_for_count(delays_ms.size()));
    EXPECT_EQ(fired.order(), (std::vector<int> { 1, 3, 2, 0 }));
}

TEST(TimerThread, ShortTimerRegisteredDuringALongSleepFiresOnTime)
{
    TimerThread timers;
    Fired fired;
    timers.register_timer(10s, [&] { fired.add(10); });
    std::this_thread::sleep_for(20ms); // the thread is now asleep until the 10 s deadline
    Clock::time_point registered = Clock::now();
    timers.register_timer(10ms, [&] { fired.add(1); });
    ASSERT_TRUE(fired.wait_for_count(1, 2s));
    EXPECT_EQ(fired.order(), std::vector<int> { 1 });
    EXPECT_GE(fired.at(0) - registered, 10ms);
    EXPECT_LT(fired.at(0) - registered, 500ms);
}

TEST(TimerThread, CancelBeforeTheDeadlineDestroysTheCallbackAndItNeverRuns)
{
    TimerThread timers;
    Fired fired;
    auto token = std::make_shared<int>(0);
    uint64_t cancelled = timers.register_timer(20ms, [&fired, token] { fired.add(1); });
    EXPECT_EQ(token.use_count(), 2);
    timers.cancel(cancelled);
    EXPECT_EQ(token.use_count(), 1) << "the callback must be destroyed at cancel time";

    // A later timer firing means the cancelled deadline passed and its entry was discarded.
    uint64_t later = timers.register_timer(50ms, [&] { fired.add(2); });
    ASSERT_TRUE(fired.wait_for_count(1));
    EXPECT_EQ(fired.order(), std::vector<int> { 2 });

    // Cancelling twice, after firing or an unknown id changes nothing; the service goes on.
    timers.cancel(cancelled);
    timers.cancel(later);
    timers.cancel(9999);
    timers.register_timer(0s, [&] { fired.add(3); });
    ASSERT_TRUE(fired.wait_for_count(2));
    EXPECT_EQ(fired.order(), (std::vector<int> { 2, 3 }));
}

// Destroying a cancelled callback can run arbitrary code; here its destructor uses the service.
struct UsesTimersWhenDestroyed {
    TimerThread* timers;
    uint64_t to_cancel;
    Fired* fired;
    bool armed { true };
    UsesTimersWhenDestroyed(TimerThread* timers, uint64_t to_cancel, Fired* fired)
        : timers(timers)
        , to_cancel(to_cancel)
        , fired(fired)
    {
    }
    UsesTimersWhenDestroyed(UsesTimersWhenDestroyed&& other) noexcept
        : timers(other.timers)
        , to_cancel(other.to_cancel)
        , fired(other.fired)
    {
        other.armed = false;
    }
    ~UsesTimersWhenDestroyed()
    {
        if (!armed)
            return;
        timers->cancel(to_cancel);
        timers->register_timer(0s, [fired = fired] { fired->add(7); });
    }
};

TEST(TimerThread, CallbackWhoseDestructionUsesTheServiceCanBeCancelled)
{
    TimerThread timers;
    Fired fired;
    uint64_t victim = timers.register_timer(1h, [&] { fired.add(99); });
    uint64_t id = timers.register_timer(
        1h, [guard = UsesTimersWhenDestroyed(&timers, victim, &fired)] { (void)guard; });
    timers.cancel(id); // deadlocks if the callback is destroyed under the service's lock
    ASSERT_TRUE(fired.wait_for_count(1));
    EXPECT_EQ(fired.order(), std::vector<int> { 7 });
}

TEST(TimerThread, CallbacksMayRegisterAndCancelTimers)
{
    TimerThread timers;
    Fired fired;
    uint64_t doomed = timers.register_timer(40ms, [&] { fired.add(99); });
    timers.register_timer(10ms, [&] {
        timers.cancel(doomed);
        timers.register_timer(0s, [&] { fired.add(2); });
        fired.add(1);
    });
    timers.register_timer(80ms, [&] { fired.add(3); });
    ASSERT_TRUE(fired.wait_for_count(3));
    EXPECT_EQ(fired.order(), (std::vector<int> { 1, 2, 3 }));
}

TEST(TimerThread, ThreadThatCouldNotStartIsStartedByALaterRegistration)
{
    auto attempts = std::make_shared<std::atomic<int>>(0);
    TimerThread timers([attempts](const char* name, std::function<void()> body) {
        if (attempts->fetch_add(1) == 0)
            return zub::reactive::ThreadStart(
                zub::Err { zub::reactive::ThreadStartError { EAGAIN, "refused" } });
        return zub::reactive::start_named_thread(name, std::move(body));
    });
    Fired fired;
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    {
        zub::testing::StderrCapture capture;
        timers.register_timer(0s, [&] { fired.add(1); });
        EXPECT_NE(capture.text().find("zub-reactive: the timer thread could not start"), std::string::npos);
    }
    EXPECT_FALSE(fired.wait_for_count(1, 30ms)) << "no thread, so nothing can fire";
    timers.register_timer(0s, [&] { fired.add(2); });
    ASSERT_TRUE(fired.wait_for_count(2));
    EXPECT_EQ(fired.order(), (std::vector<int> { 1, 2 }));
    timers.register_timer(0s, [] {});
    EXPECT_EQ(attempts->load(), 2) << "a started thread is not started again";
}

TEST(TimerThread, PanickingCallbackIsLoggedAndTheThreadGoesOn)
{
    TimerThread timers;
    Fired fired;
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Warn);
    zub::testing::StderrCapture capture;
    timers.register_timer(0s, [] { zub::panic("response {} vanished", 3); });
    timers.register_timer(5ms, [&] { fired.add(1); });
    ASSERT_TRUE(fired.wait_for_count(1));
    EXPECT_EQ(capture.count("zub-reactive: a timer callback panicked: response 3 vanished"), 1u);
}

TEST(TimerThread, EachServiceRunsOneThreadNamedZubTimers)
{
    // Threads are told apart by id: an earlier test's service thread may still be ending.
    const std::string name = "zub-timers";
    std::set<std::string> before = zub::testing::threads_named(name);
    std::set<std::string> ours;
    {
        TimerThread timers;
        EXPECT_TRUE(zub::testing::new_threads_named(name, before).empty()) << "started before any timer";
        Fired fired;
        timers.register_timer(0s, [&] { fired.add(1); });
        timers.register_timer(0s, [&] { fired.add(2); });
        ASSERT_TRUE(fired.wait_for_count(2));
        ours = zub::testing::new_threads_named(name, before);
        EXPECT_EQ(ours.size(), 1u);
    }
    EXPECT_TRUE(eventually([&] {
        std::set<std::string> now = zub::testing::threads_named(name);
        return std::none_of(
            ours.begin(), ours.end(), [&](const std::string& id) { return now.contains(id); });
    })) << "a separate service's thread ends with it";
}

TEST(TimerThread, TimersFromManyThreadsFireOnceUnlessCancelled)
{
    TimerThread timers;
    constexpr int threads = 4;
    constexpr int per_thread = 50;
    std::vector<std::atomic<int>> runs(threads * per_thread);
    std::vector<std::thread> registrars;
    for (int t = 0; t < threads; ++t) {
        registrars.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                int slot = t * per_thread + i;
                bool keep = i % 2 == 0;
                uint64_t id = timers.register_timer(keep ? std::chrono::milliseconds(i % 5) : 30ms,
                    [&runs, slot] { runs[slot].fetch_add(1); });
                if (!keep)
                    timers.cancel(id);
            }
        });
    }
    for (auto& registrar : registrars)
        registrar.join();
    Fired fired;
    timers.register_timer(40ms, [&] { fired.add(1); }); // after every cancelled deadline
    ASSERT_TRUE(fired.wait_for_count(1));
    for (int slot = 0; slot < threads * per_thread; ++slot)
        EXPECT_EQ(runs[slot].load(), slot % per_thread % 2 == 0 ? 1 : 0) << "timer " << slot;
}

}
