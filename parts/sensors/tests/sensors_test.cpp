#include <zub/sensors/sensors.hpp>

#include <gtest/gtest.h>
#include <zub/reactive/panic.hpp>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zub::sensors::Reading;
using zub::sensors::SensorHub;

template <class Condition> bool eventually(Condition&& condition, std::chrono::milliseconds timeout = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

// How many threads of this process carry `name`, as /proc shows them.
int threads_named(const std::string& name)
{
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        count += line == name;
    }
    ::closedir(tasks);
    return count;
}

TEST(Sensors, SlotIndexIsModeTimesThreePlusSensor)
{
    struct Case {
        const char* name;
        uint8_t mode;
        uint8_t sensor;
        size_t slot;
    };
    const Case cases[] = { { "first", 0, 0, 0 }, { "third_sensor", 0, 2, 2 }, { "second_mode", 1, 0, 3 },
        { "last", 1, 2, 5 } };
    for (const auto& c : cases)
        EXPECT_EQ(zub::sensors::slot_index(c.mode, c.sensor), c.slot) << c.name;
    EXPECT_THROW(zub::sensors::slot_index(2, 0), zub::Panic);
    EXPECT_THROW(zub::sensors::slot_index(0, 3), zub::Panic);
}

TEST(Sensors, TwoSubscribersShareOneGenerationAndTheLastDropEndsTheDispatcher)
{
    auto hub = SensorHub::create();
    std::atomic<int> calls { 0 };
    std::optional<zub::sensors::SensorStream> first
        = zub::sensors::subscribe(hub, 1, 1, [&](const Reading&) { ++calls; });
    std::optional<zub::sensors::SensorStream> second
        = zub::sensors::subscribe(hub, 1, 1, [&](const Reading&) { ++calls; });
    EXPECT_EQ(hub->generation(4), 1u);
    EXPECT_EQ(hub->subscriber_count(4), 2u);
    EXPECT_TRUE(hub->dispatcher_running());
    EXPECT_TRUE(eventually([] { return threads_named("zub-sensors") >= 1; }));

    first.reset();
    EXPECT_EQ(hub->subscriber_count(4), 1u);
    hub->store_reading(4, { 1, 2, 3 });
    ASSERT_TRUE(eventually([&] { return calls == 1; }));
    EXPECT_TRUE(hub->dispatcher_running());

    // A pending reading that nobody took is dropped with the last subscription.
    hub->store_reading(4, { 4, 5, 6 });
    second.reset();
    EXPECT_FALSE(hub->has_pending(4));
    EXPECT_TRUE(eventually([&] { return !hub->dispatcher_running(); }));
    EXPECT_EQ(hub->generation(4), 1u);
}

TEST(Sensors, ResubscribingMovesToTheNextGeneration)
{
    auto hub = SensorHub::create();
    std::atomic<int> calls { 0 };
    {
        auto stream = zub::sensors::subscribe(hub, 0, 2, [&](const Reading&) { ++calls; });
    }
    auto stream = zub::sensors::subscribe(hub, 0, 2, [&](const Reading&) { ++calls; });
    EXPECT_EQ(hub->generation(2), 2u);
    // The restarted slot still delivers.
    hub->store_reading(2, { 7, 7, 7 });
    EXPECT_TRUE(eventually([&] { return calls == 1; }));
}

TEST(Sensors, ReadingsStoredDuringACallbackGiveOneMoreCallWithTheNewest)
{
    auto hub = SensorHub::create();
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::mutex seen_mutex;
    std::vector<Reading> seen;
    auto stream = zub::sensors::subscribe(hub, 0, 0, [&, first = true](const Reading& reading) mutable {
        {
            std::lock_guard lock(seen_mutex);
            seen.push_back(reading);
        }
        if (first) {
            first = false;
            entered.set_value();
            released.wait();
        }
    });
    hub->store_reading(0, { 1, 0, 0 });
    entered.get_future().wait();
    for (uint64_t i = 2; i <= 4; ++i)
        hub->store_reading(0, { i, 0, 0 });
    release.set_value();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(seen_mutex);
        return seen.size() == 2;
    }));
    std::this_thread::sleep_for(20ms);
    std::lock_guard lock(seen_mutex);
    EXPECT_EQ(seen, (std::vector<Reading> { { 1, 0, 0 }, { 4, 0, 0 } }));
}

TEST(Sensors, DeliveryDuringARunningCallbackIsCoalesced)
{
    // Two deliveries to one subscription: the second, made while the first runs the callback,
    // never runs it at the same time and only its newest reading is passed on.
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> running { 0 };
    std::atomic<int> overlapped { 0 };
    std::vector<Reading> seen;
    zub::sensors::Subscription subscription([&, first = true](const Reading& reading) mutable {
        overlapped += running.fetch_add(1) > 0;
        seen.push_back(reading);
        if (first) {
            first = false;
            entered.set_value();
            released.wait();
        }
        --running;
    });
    std::thread first([&] { SensorHub::deliver(subscription, { 1, 1, 1 }); });
    entered.get_future().wait();
    SensorHub::deliver(subscription, { 2, 2, 2 });
    SensorHub::deliver(subscription, { 3, 3, 3 });
    release.set_value();
    first.join();
    EXPECT_EQ(overlapped, 0);
    EXPECT_EQ(seen, (std::vector<Reading> { { 1, 1, 1 }, { 3, 3, 3 } }));
    // The callback is back in place for the next delivery.
    SensorHub::deliver(subscription, { 4, 4, 4 });
    EXPECT_EQ(seen.back(), (Reading { 4, 4, 4 }));
}

TEST(Sensors, WithoutASourceNoReadingArrivesAndTheThreadEnds)
{
    auto hub = zub::sensors::hub();
    EXPECT_EQ(hub, zub::sensors::hub());
    std::atomic<int> calls { 0 };
    {
        auto stream = zub::sensors::subscribe(1, 0, [&](const Reading&) { ++calls; });
        EXPECT_TRUE(hub->dispatcher_running());
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(eventually([&] { return !hub->dispatcher_running(); }));
    EXPECT_TRUE(eventually([] { return threads_named("zub-sensors") == 0; }));
}

TEST(Sensors, AThrowingCallbackLeavesTheDispatcherServingOthers)
{
    auto hub = SensorHub::create();
    std::atomic<int> calls { 0 };
    auto bad = zub::sensors::subscribe(hub, 0, 1, [](const Reading&) { zub::panic("broken callback"); });
    auto good = zub::sensors::subscribe(hub, 0, 1, [&](const Reading&) { ++calls; });
    hub->store_reading(1, { 1, 2, 3 });
    ASSERT_TRUE(eventually([&] { return calls == 1; }));
    hub->store_reading(1, { 1, 2, 4 });
    EXPECT_TRUE(eventually([&] { return calls == 2; }));
}

}
